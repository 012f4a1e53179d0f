// Fuzzes the library's CSV tokenizer against the statement reader, which reads the same text a
// piece at a time: byte 0 says where the text breaks into two pieces, the rest is the text. Any
// difference in the records (or the tokenizer reading past its text) aborts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "CLCCsvTokenizer.h"
#include "Xbrl/CLCCsvFile.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

Records Tokenized(std::string_view text) {
    Records records(1);
    CLCCsvTokenizer tokenizer(text, {});
    CLCCsvTokenizer::Field field;
    std::string scratch;
    while (tokenizer.Next(field) == CLCCsvTokenizer::Step::Field) {
        records.back().emplace_back(tokenizer.Value(field, scratch));
        if (field.bLastOfRecord) {
            records.emplace_back();
        }
    }
    records.pop_back();
    return records;
}

class PieceReader : public CLCCsvFile {
public:
    Records Read(std::string_view text, std::size_t cut) {
        ParsePiece(text.substr(0, cut));
        ParsePiece(text.substr(cut));
        ParseAvailable(true);
        m_strCsvData.resize(m_state.write);
        Records records;
        for (std::size_t row = 0; row < GetLineCount(); ++row) {
            records.push_back(GetRow(row).ToStrings());
        }
        return records;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1 << 16)) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t cut = text.empty() ? 0 : data[0] % (text.size() + 1);
    if (PieceReader().Read(text, cut) != Tokenized(text)) {
        std::abort();
    }
    return 0;
}
