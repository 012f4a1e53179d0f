// One use of the library's definition parser, ended however the caller leaves.
#pragma once

#include "CLCDOMParser.h"

class QuarvelCheckParserUse {
public:
    QuarvelCheckParserUse() { m_bStarted = m_parser.Initialize(); }
    ~QuarvelCheckParserUse() { m_parser.Terminate(); }
    QuarvelCheckParserUse(const QuarvelCheckParserUse&) = delete;
    QuarvelCheckParserUse& operator=(const QuarvelCheckParserUse&) = delete;
    bool Started() const { return m_bStarted; }
    CLCDOMParser& Get() { return m_parser; }

private:
    CLCDOMParser m_parser;
    bool m_bStarted = false;
};
