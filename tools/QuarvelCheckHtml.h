// quarvel-check --html REPORT.html: the results as one self-contained page - a summary on top,
// then per file its verdict and the file itself as a table, the faulty cells marked with what
// their column expects beside them and the columns headed by the form's item names. The page
// needs no network and no script.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "QuarvelCheckReport.h"

class QuarvelCheckHtml {
public:
    explicit QuarvelCheckHtml(std::string bundlePath) : m_strBundlePath(std::move(bundlePath)) {}

    // Adds a file's result; its text is read again for the table.
    void Add(const QuarvelCheckFileResult& result);

    // The whole page.
    std::string Page() const;

    // Writes the page to `path` through a temporary file beside it, flushed, then renamed over
    // it. False with `error` when it could not be written.
    bool Write(const std::string& path, std::string& error) const;

    // Lines of a file shown in the table at most: a page stays readable and small.
    static constexpr std::size_t kMaxLines = 2000;

private:
    struct Section {
        QuarvelCheckFileResult result;
        std::string strTable;  // the file as an HTML table, or empty
    };
    std::string Table(const QuarvelCheckFileResult& result) const;

    std::string m_strBundlePath;
    std::vector<Section> m_vecSections;
};
