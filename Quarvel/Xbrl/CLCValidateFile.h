#pragma once

#include <array>
#include <string>
#include <string_view>

// The name check of a financial-statement file: the form's name pattern, usable characters and
// length. The name is the last path component, extension included.
class CLCValidateFile {
public:
    CLCValidateFile() = default;
    virtual ~CLCValidateFile() = default;

    // True when the name passes; otherwise one "0000-00000-" entry (HCL9930E, HCL9060E or
    // HCL9660E, the first that applies).
    virtual bool DoCheck(const std::string& path);

    bool isValidateCSVFileNameFormat(const std::string& name) const;
    static bool isValidateFileNameUsableChar(const std::string& name);
    static bool isValidateFileNameLen(const std::string& name);
    // True when the name fits the pattern; kind becomes the kind it names, or "-".
    bool getFileXBRLType(const std::string& name, std::string& kind) const;
    // The text when it is one of the seven kinds, else "-".
    std::string GetXbrlType(const std::string& text) const;
    // Whether the name fits the form's name pattern ^HOT010_3\.0(_(.+?)(_.+)?)?\.[cC][sS][vV]$
    // (ECMAScript: "." is any byte but CR and LF); groups become the pattern's groups 1 to 3,
    // empty where a group takes no part.
    static bool MatchFileName(std::string_view name, std::array<std::string_view, 3>& groups);

protected:
    static std::string NameOf(const std::string& path);
    static void Refuse(const std::string& code, bool log);
};
