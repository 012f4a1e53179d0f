// Fuzzes the readers of definition files. Byte 0 picks the reader, the rest is the XML file:
// 0 (mod 3), the financial-statement check definition (every rule it declares is built); 1, a
// detail definition (every item of every report is built with its checks); 2, the shared reading
// of a definition (through the definition cache's table of nodes) against the document's own,
// move by move over the whole document: any difference aborts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include "../tests/CursorWalk.h"
#include "CLCDOMParser.h"
#include "CLCDefinitionCache.h"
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

// The attributes the readers of definitions ask for, and one no element has.
std::vector<std::string> ReadAttributes(const CLCDOMParser&) {
    return {"id", "type", "column", "value", "min", "max", "message", ""};
}

// Walks both cursors over the whole document (see CursorWalk.h); any difference aborts.
void CompareReadings(const std::string& path) {
    CLCDefinitionCache::Clear();  // the file was rewritten within the file system's time step
    CLCDOMParser fresh;
    CLCDOMParser shared;
    const bool parsed = fresh.Initialize() && fresh.Parse(path);
    if (parsed != shared.ParseDefinition(path)) {
        std::abort();
    }
    if (parsed) {
        CompareCursorWalks(fresh, shared, ReadAttributes, [](bool same, const std::string&) {
            if (!same) {
                std::abort();
            }
            return true;
        });
    }
    fresh.Terminate();
    shared.Terminate();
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
    if (data[0] % 3 == 0) {
        CLCValidateMediator2 mediator("-");
        mediator.ConstructValidators(g_path);
    } else if (data[0] % 3 == 1) {
        ReadDetailDefinition(g_path);
    } else {
        CompareReadings(g_path);
    }
    CLCUtility::ClearErrorInfo();
    unlink(g_path.c_str());
    return 0;
}
