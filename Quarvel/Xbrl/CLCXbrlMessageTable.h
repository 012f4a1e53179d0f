#pragma once

#include <string_view>

// Japanese messages of the codes the financial-statement check reports that the detail message
// table does not carry, for tools that print a code beside its message.
class CLCXbrlMessageTable {
public:
    // The message of the code, or null when it is not a code of the financial-statement check.
    static const char* MessageForCode(std::string_view code);
};
