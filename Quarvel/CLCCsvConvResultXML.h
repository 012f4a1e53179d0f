// The library-internal record behind CLICsvConvResultXML, shared by the facade's operations.
#pragma once

#include <cstdint>
#include <string>

// The setters store what they get and check nothing against each other, so the caller has to keep
// result and conformity in agreement.
class CLCCsvConvResultXML {
public:
    CLCCsvConvResultXML() = default;
    virtual ~CLCCsvConvResultXML() = default;

    // Both texts empty, conformity 0.
    void Initialize();

    // The reference shows later changes to the record and ends with it; copy the text to keep it.
    const std::string& GetResult() const { return m_strResult; }
    const std::string& GetDetailErrorInfo() const { return m_strDetailErrorInfo; }
    int64_t GetConformity() const { return m_nConformity; }
    void SetResult(const std::string& result) { m_strResult = result; }
    void SetDetailErrorInfo(const std::string& info) { m_strDetailErrorInfo = info; }
    void SetConformity(int64_t conformity) { m_nConformity = conformity; }

private:
    std::string m_strResult;
    std::string m_strDetailErrorInfo;
    int64_t m_nConformity = 0;
};
