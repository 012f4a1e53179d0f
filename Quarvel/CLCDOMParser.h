#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "CLCXParser.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMNode;
class XercesDOMParser;
class SecurityManager;
XERCES_CPP_NAMESPACE_END

class CLCLocalEntityResolver;

// Parses one XML document with Xerces-C and keeps a cursor on one of its nodes. Texts in and out
// are UTF-8.
//
// Calling order: construct, Initialize(), Parse(path), cursor moves and reads, Terminate().
// Failures return false / -1; Initialize and Parse then leave the single entry HCL9560E in the
// error list and log the reason. No exception leaves the class.
//
// Safety: the parser never fetches anything over a network and never loads an external DTD
// (the external subset and external parameter entities are read as empty). An external general
// entity is resolved only when it names a file inside the parsed file's own folder; anything else
// (another folder, any URL scheme) fails the parse. Entity expansion is bounded.
//
// Nesting is bounded: a document whose elements nest deeper than kMaxNestingDepth fails to parse
// (the definition files nest a handful of levels).
//
// The cursor starts on the root element, also when a document type or comment precedes it.
class CLCDOMParser : public CLCXParser {
public:
    static constexpr std::size_t kMaxNestingDepth = 100;

    CLCDOMParser();
    ~CLCDOMParser() override;

    // True when the parser exists afterwards. Counts the parser in as a user of the XML platform.
    bool Initialize() override;
    // Deletes the parser (and every document it parsed) and counts it out of the platform.
    void Terminate() override;
    // Parses an in-memory text; external entities are refused altogether.
    bool Parse(const char* xmlText, const char* bufferId, const char* encoding) override;

    // Parses the file; the cursor is then on the document's first child (the root element).
    bool Parse(const char* path);
    bool Parse(const std::string& path) { return Parse(path.c_str()); }
    // Reads a definition file as Parse does, but through the process's definition cache: a file
    // parsed before and unchanged since is not read again. The document is shared with every
    // other reader of the file and only read through the cursor. Needs no Initialize().
    bool ParseDefinition(const std::string& path);
    // The document read by ParseDefinition (null otherwise): the same pointer for as long as the
    // cache hands out the same document.
    std::shared_ptr<const CLCDOMParser> GetSharedDefinition() const { return m_pShared; }

    // Cursor moves: 0 and the cursor moved, or -1 and the cursor unchanged.
    int MoveRoot();
    int MoveFirstChild();   // first child that is an element
    int MoveNextSibling();  // next sibling that is an element
    int MoveParent();       // the parent, whatever its kind

    // Reads at the cursor.
    bool HasChild();                             // any child node, text included
    std::string GetNodeName();                   // empty without a cursor
    std::string GetAttribute(const char* name);  // empty when absent or not an element
    std::string GetAttribute(const std::string& name) { return GetAttribute(name.c_str()); }

    // Reads the document's nodes into a table once: every element's name and attributes and the
    // moves from it, so that readers of a shared definition move and read without going through
    // the XML library (whose moves and reads convert and look up on every call). The table is
    // only ever read afterwards. Call after a successful parse.
    void IndexElements();

    // The line a failed parse stopped on, from 1; 0 when the failure has no place in the text.
    std::size_t GetErrorLine() const { return m_nErrorLine; }

    XERCES_CPP_NAMESPACE::DOMDocument* m_pDocument = nullptr;
    XERCES_CPP_NAMESPACE::XercesDOMParser* m_pParser = nullptr;
    XERCES_CPP_NAMESPACE::DOMNode* m_pCurrentNode = nullptr;

private:
    static constexpr std::uint32_t kNoNode = UINT32_MAX;
    // A parent that the table does not hold (an entity reference): moves there go through the
    // XML library.
    static constexpr std::uint32_t kOutside = UINT32_MAX - 1;
    // The document node or an element, with the moves from it as table indexes.
    struct IndexedNode {
        XERCES_CPP_NAMESPACE::DOMNode* pNode = nullptr;
        std::string strName;
        std::vector<std::pair<std::string, std::string>> vecAttributes;
        std::uint32_t nParent = kNoNode;
        std::uint32_t nFirstChild = kNoNode;   // the first child that is an element
        std::uint32_t nNextSibling = kNoNode;  // the next sibling that is an element
        bool bElement = false;
        bool bHasChildNodes = false;
    };
    // The cursor's node in the shared document's table, or null.
    const IndexedNode* CursorNode() const {
        return m_nCursor == kNoNode ? nullptr : &m_pShared->m_vecNodes[m_nCursor];
    }
    // Puts the cursor on a node, finding it in the shared document's table.
    void SetCursor(XERCES_CPP_NAMESPACE::DOMNode* node);
    void SetCursorAt(std::uint32_t index) {
        m_nCursor = index;
        m_pCurrentNode = m_pShared->m_vecNodes[index].pNode;
    }

    bool ParseSource(const char* path, const char* xmlText, const char* bufferId,
                     const char* encoding);

    // The parser that owns a document read through the definition cache.
    std::shared_ptr<const CLCDOMParser> m_pShared;
    std::unique_ptr<CLCLocalEntityResolver> m_pResolver;
    std::unique_ptr<XERCES_CPP_NAMESPACE::SecurityManager> m_pSecurityManager;
    std::size_t m_nErrorLine = 0;
    std::vector<IndexedNode> m_vecNodes;
    std::unordered_map<const XERCES_CPP_NAMESPACE::DOMNode*, std::uint32_t> m_mapNodeIndex;
    std::uint32_t m_nCursor = kNoNode;  // in m_pShared's table
};
