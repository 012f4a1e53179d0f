// Writes the conversion library's messages as a script for the demo page (messages.js): one
// object from code to message for every code the library can report, detail checks and
// financial statements alike, read from the library's own tables, so the page never keeps a
// second copy of them.
//   lumbra_demo_messages OUTPUT_FILE
#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "CLCMessageCatalog.h"
#include "Xbrl/CLCXbrlMessageTable.h"

namespace {

// As quarvel-check looks a code up: the catalogue first, then the financial-statement table.
const char* MessageFor(const std::string& code) {
    const char* message = CLCMessageCatalog::MessageForCode(code);
    return message != nullptr ? message : CLCXbrlMessageTable::MessageForCode(code);
}

// Every code has the form HCLnnnnE: asking for each of them finds all the tables hold.
nlohmann::ordered_json AllMessages() {
    nlohmann::ordered_json messages = nlohmann::ordered_json::object();
    for (int number = 0; number <= 9999; ++number) {
        char code[16];
        std::snprintf(code, sizeof code, "HCL%04dE", number);
        if (const char* message = MessageFor(code)) {
            messages[code] = message;
        }
    }
    return messages;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumbra_demo_messages OUTPUT_FILE\n");
        return 2;
    }
    const std::string output = argv[1];
    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "// Made by the build from the conversion library's message tables: do not edit.\n"
               "\"use strict\";\n"
               "const LIBRARY_MESSAGES = "
            << AllMessages().dump(2, ' ', false) << ";\n";
        if (!out.flush()) {
            std::fprintf(stderr, "lumbra_demo_messages: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::perror("lumbra_demo_messages: rename");
        return 1;
    }
    return 0;
}
