// The checked arguments of the running detail check, and its type case.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "CLCDatValidator.h"

inline constexpr uint16_t TYPECASE_DETAIL = 0x0101;    // first-generation breakdown statement
inline constexpr uint16_t TYPECASE_DETAIL2 = 0x0401;   // second-generation breakdown statement
inline constexpr uint16_t TYPECASE_APPENDED = 0x0202;  // return schedule

class CLCDatITData {
public:
    struct Arg {
        std::string strValue;
        std::unique_ptr<CLCDatValidator> pValidator;
    };

    CLCDatITData() = default;
    virtual ~CLCDatITData() { Clear(); }

    // Adds the argument kind with the validator of its table; an existing entry is kept.
    // Raises CLCDatFailure when the table cannot be built.
    void Initialize(int64_t kind, const char* param);
    // Validates the value (row 9999, column = kind) and stores it. -1 for an unknown kind.
    int SetITData(int64_t kind, const std::string& value);
    // The stored value, or empty.
    std::string GetITData(int64_t kind) const;
    void Clear() { m_mapArg.clear(); }

    void SetTypeCase(uint16_t typeCase) { m_nTypeCase = typeCase; }
    uint16_t GetTypeCase() const { return m_nTypeCase; }
    bool IsUtiwakeOn() const { return (m_nTypeCase & 0x0001) != 0; }   // breakdown statement
    bool IsD15HO001On() const { return (m_nTypeCase & 0x0100) != 0; }  // first generation

private:
    std::map<int64_t, Arg> m_mapArg;
    uint16_t m_nTypeCase = 0;
};
