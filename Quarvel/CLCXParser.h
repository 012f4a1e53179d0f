#pragma once

// Abstract XML parser. The bodies here do nothing: Initialize and Parse return false.
class CLCXParser {
public:
    CLCXParser() = default;
    virtual ~CLCXParser() = default;
    CLCXParser(const CLCXParser&) = delete;
    CLCXParser& operator=(const CLCXParser&) = delete;

    virtual bool Initialize() { return false; }
    virtual void Terminate() {}
    // Parses an XML text held in memory (bytes up to the terminating zero), named by bufferId,
    // read in the given encoding.
    virtual bool Parse(const char* /*xmlText*/, const char* /*bufferId*/,
                       const char* /*encoding*/) {
        return false;
    }
};
