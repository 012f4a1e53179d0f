// Fuzzes the readers of definition files. Byte 0 picks the reader, the rest is the XML file:
// even, the financial-statement check definition (every rule it declares is built); odd, a
// detail definition (every item of every report is built with its checks).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <xercesc/util/PlatformUtils.hpp>

#include "CLCDOMParser.h"
#include "CLCUtility.h"
#include "DetailAccountTitle/CLCDatXMLDefineNode.h"
#include "Xbrl/CLCValidateMediator2.h"

namespace {

std::string g_path;

void ReadDetailDefinition(const std::string& path) {
    CLCDOMParser parser;
    if (!parser.Initialize() || !parser.Parse(path)) {
        parser.Terminate();
        return;
    }
    if (parser.MoveRoot() == 0 && parser.MoveFirstChild() == 0) {
        do {
            if (parser.GetNodeName() != "report" || parser.MoveFirstChild() != 0) {
                continue;
            }
            do {
                if (parser.GetNodeName() == "item") {
                    CLCDatXMLDefineNode::CreateNode(&parser);
                }
            } while (parser.MoveNextSibling() == 0);
            parser.MoveParent();
        } while (parser.MoveNextSibling() == 0);
    }
    parser.Terminate();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Kept up for the whole run, so that each reader's own start and end of the XML platform
    // stay cheap.
    xercesc::XMLPlatformUtils::Initialize();
    char folder[] = "/tmp/quarvel-fuzz-definition-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::abort();
    g_path = std::string(folder) + "/definition.xml";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    FILE* file = std::fopen(g_path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);

    CLCUtility::ClearErrorInfo();
    if (data[0] % 2 == 0) {
        CLCValidateMediator2 mediator("-");
        mediator.ConstructValidators(g_path);
    } else {
        ReadDetailDefinition(g_path);
    }
    CLCUtility::ClearErrorInfo();
    unlink(g_path.c_str());
    return 0;
}
