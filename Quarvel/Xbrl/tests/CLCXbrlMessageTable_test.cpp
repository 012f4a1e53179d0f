/*
 * Checks that an error code a user may be shown has a message text. The codes come from a fixed
 * list, from the general error list and from the errorMsg attributes of the shipped definition,
 * and are merged in one set before each is looked up.
 */
#include "Xbrl/CLCXbrlMessageTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "CLCMessageCatalog.h"
#include "Xbrl/CLCXbrlDefine.h"

namespace {

// A message may live in either table, so a code counts as covered when one of them knows it.
bool HasMessage(const std::string& code) {
    return CLCMessageCatalog::MessageForCode(code) != nullptr ||
           CLCXbrlMessageTable::MessageForCode(code) != nullptr;
}

// Every code the check can report, and every code the shipped definition names, has a message
// for the command-line tool.
TEST(XbrlMessageTable, EveryReportableCodeHasAMessage) {
    std::set<std::string> codes = {
        // parameters, names, folders, sizes, consistency
        "HCL9000E", "HCL8280E", "HCL9370E", "HCL9230E", "HCL9950E", "HCL9240E", "HCL9970E",
        "HCL9250E", "HCL9560E", "HCL9930E", "HCL9060E", "HCL9660E", "HCL9740E", "HCL9130E",
        "HCL8020E", "HCL8230E", "HCL9900E", "HCL8060E", "HCL8070E", "HCL8080E", "HCL9920E",
        // structure and subjects
        "HCL8030E", "HCL8270E", "HCL9700E", "HCL8090E", "HCL8250E", "HCL8260E", "HCL9040E",
        "HCL9450E", "HCL9680E", "HCL9810E", "HCL9820E", "HCL9830E"};
    codes.insert(xbrl::generalChackErrorList.begin(), xbrl::generalChackErrorList.end());

    std::ifstream definition(std::string(LUMBRA_SOURCE_DIR) +
                             "/Quarvel/resources/Xbrl/V3.0/CLCAccountBookCheckDefinition2.xml");
    std::stringstream text;
    text << definition.rdbuf();
    // The regex iterators point into this string, so it has to be a named variable that outlives
    // the loop.
    const std::string xml = text.str();
    const std::regex errorMsg("errorMsg=\"([^\"]*)\"");
    size_t rules = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), errorMsg);
         it != std::sregex_iterator(); ++it) {
        codes.insert((*it)[1]);
        ++rules;
    }
    // A file that cannot be opened gives an empty text and no match, and the test would then pass
    // without having looked at the definition.
    ASSERT_GT(rules, 0u) << "the shipped definition could not be read";

    for (const auto& code : codes) {
        EXPECT_TRUE(HasMessage(code)) << code;
    }
    // An unknown code has to give null, or the lookups above would prove nothing.
    EXPECT_EQ(CLCXbrlMessageTable::MessageForCode("HCL0000E"), nullptr);
}

}  // namespace
