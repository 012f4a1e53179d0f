/*
 * Keeps argument values by kind, each behind its own validator; Initialize must register a kind
 * before SetITData accepts a value for it.
 */
#include "CLCDatITData.h"

void CLCDatITData::Initialize(int64_t kind, const char* param) {
    auto validator = std::make_unique<CLCDatValidator>();
    validator->Initialize(kind, param);
    m_mapArg.try_emplace(kind, Arg{"", std::move(validator)});
}

int CLCDatITData::SetITData(int64_t kind, const std::string& value) {
    const auto found = m_mapArg.find(kind);
    if (found == m_mapArg.end() || !found->second.pValidator) {
        return -1;
    }
    // A rejected value leaves the stored one unchanged, and the validator's own code is returned.
    if (const int result = found->second.pValidator->Validate(value, 9999, kind); result != 0) {
        return result;
    }
    found->second.strValue = value;
    return 0;
}

std::string CLCDatITData::GetITData(int64_t kind) const {
    const auto found = m_mapArg.find(kind);
    return found == m_mapArg.end() ? std::string() : found->second.strValue;
}
