#pragma once

#include <string>
#include <vector>

#include "CLCValidateFile.h"

// The name check of the files of one folder, which also looks at how the folder's files fit
// together: each kind once, at most one of SS, SE and SR, and no file without a kind beside
// other files of the form. PreCheck learns the folder; DoCheck checks one of its files.
class CLCValidateFolderFiles : public CLCValidateFile {
public:
    CLCValidateFolderFiles() { clear(); }
    ~CLCValidateFolderFiles() override = default;

    void PreCheck(const std::vector<std::string>& paths);
    bool DoCheck(const std::string& path) override;
    void clear();

private:
    int m_nFileNameKind = 0;  // 0 none yet, 1 the first names no kind, 2 it names one
    bool m_bExistSS = false;
    bool m_bExistSR = false;
    bool m_bExistSE = false;
    std::vector<std::string> m_vecXbrlType;
    std::vector<std::string> m_vecDuplicateXbrlType;
    bool m_bMixed = false;
};
