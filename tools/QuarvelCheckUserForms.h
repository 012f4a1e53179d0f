// quarvel-check: definitions that people wrote themselves (quarvel-check define), kept in a folder
// laid out as the resource bundle is (AccountTitle/, AppendedTable/), and the bundle the checks
// then run on: the shipped one with those definitions added.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct QuarvelCheckUserForm {
    std::string strReportId;
    std::string strVersion;
    std::string strPath;           // the file in the user folder
    std::string strInBundle;       // its place in a bundle: "AppendedTable/HOB645_3.0_vld.xml"
    std::string strProblem;        // "FILE:LINE: what is wrong"; empty when the definition is sound
    bool bShadowsShipped = false;  // the shipped bundle has a definition for the same pair
    std::string strBytes;          // the checked text, which is what a check then uses
};

class QuarvelCheckUserForms {
public:
    // A user definition above this size is refused (the shipped ones are a few KiB).
    static constexpr std::size_t kMaxDefinitionBytes = 1024 * 1024;
    // At most this many definitions are read from a user folder.
    static constexpr std::size_t kMaxDefinitions = 1000;

    // $XDG_DATA_HOME/quarvel/forms, or ~/.local/share/quarvel/forms; empty when neither names a
    // folder.
    static std::string DefaultFolder();

    // Every file of `folder` named as a definition (<report id>_<version>_vld.xml under
    // AccountTitle for breakdown statements, AppendedTable for the others), each checked by the
    // library's definition reader; pairs the library does not accept are reported as problems.
    static std::vector<QuarvelCheckUserForm> Scan(const std::string& folder,
                                                  const std::string& shippedBundle);

    // Checks the text of a definition for `reportId` and `version` the way the library reads
    // it. Empty when it is sound, otherwise "LINE: what is wrong" (the line from 1, 0 unknown).
    static std::string Check(const std::string& bytes, const std::string& reportId,
                             const std::string& version, std::size_t& line);

    // Writes through a temporary file in the same folder, flushed to disk, then renamed over
    // `path` (whose folders are made first).
    static bool WriteFile(const std::string& path, const std::string& bytes, std::string& error);
};

// A bundle folder for one run of the checker: the shipped bundle's entries as links, with the
// given user definitions written into it (a shipped definition is replaced only when
// `preferUser`). Removed with the object.
class QuarvelCheckOverlay {
public:
    QuarvelCheckOverlay() = default;
    ~QuarvelCheckOverlay();
    QuarvelCheckOverlay(const QuarvelCheckOverlay&) = delete;
    QuarvelCheckOverlay& operator=(const QuarvelCheckOverlay&) = delete;

    bool Assemble(const std::string& shippedBundle, const std::vector<QuarvelCheckUserForm>& forms,
                  bool preferUser, std::string& error);
    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
};
