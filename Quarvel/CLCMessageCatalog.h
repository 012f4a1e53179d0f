#pragma once

#include <string_view>

// Code text -> Japanese message, for tools that print a code and its message side by side.
// The detail message table comes first; further codes (for example those of the
// financial-statement check) are rows of the catalogue table in CLCMessageCatalog.cpp.
class CLCMessageCatalog {
public:
    // The message of a code such as "HCL9560E", or null when the code is unknown or empty.
    static const char* MessageForCode(std::string_view code);

    // The message of the code that ends an entry text such as "0002-00002-HCL8080E",
    // or null when the entry carries no known code.
    static const char* MessageForEntry(std::string_view entry);
};
