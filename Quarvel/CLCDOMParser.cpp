/*
 * Loads an XML document into a Xerces DOM and walks it with a cursor that reads element names and
 * attributes. Parse needs a successful Initialize first, while ParseDefinition borrows a document
 * from the definition cache and needs no parser of its own. During a parse the entity resolver
 * asks the parser subclass whether the root element has begun, and from that decides whether an
 * external entity is emptied, read or refused. On a shared definition the cursor uses the index
 * that IndexElements builds; on a document parsed here it walks the DOM nodes.
 */
#include "CLCDOMParser.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include <unicode/unistr.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "CLCDefinitionCache.h"
#include "CLCLog.h"
#include "CLCUtility.h"
#include "CLCXmlPlatform.h"

namespace fs = std::filesystem;
using namespace XERCES_CPP_NAMESPACE;

namespace {

constexpr const char* kSourceFile = "CLCDOMParser";
constexpr const char* kUnexpectedError = "想定しないエラーが発生しました。";
constexpr const char* kNewFailed = "クラスの生成(new)に失敗しました。";

// Entity expansions allowed per document; a definition file needs none, an expansion bomb
// needs millions.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

// Attribute names and most values are ASCII: they are widened and narrowed directly, without
// ICU's general conversion (reading a definition asks for thousands of them).
std::u16string ToUTF16(const char* text) {
    std::u16string ascii;
    for (const char* c = text; *c != '\0'; ++c) {
        // The first byte outside ASCII drops what was widened so far, and ICU converts the whole
        // text again from its start.
        if (static_cast<unsigned char>(*c) >= 0x80) {
            const icu::UnicodeString converted = icu::UnicodeString::fromUTF8(text);
            return std::u16string(converted.getBuffer(),
                                  static_cast<std::size_t>(converted.length()));
        }
        ascii.push_back(static_cast<char16_t>(*c));
    }
    return ascii;
}

// Null gives an empty string, so the result of a Xerces getter can be passed in unchecked.
std::string ToUTF8(const XMLCh* text) {
    if (text == nullptr) {
        return {};
    }
    std::string ascii;
    for (const XMLCh* c = text; *c != 0; ++c) {
        if (*c >= 0x80) {
            std::string out;
            icu::UnicodeString(text).toUTF8String(out);
            return out;
        }
        ascii.push_back(static_cast<char>(*c));
    }
    return ascii;
}

// Callers pass their own __LINE__, so the log points at the step that failed and not at this
// helper.
void Fail(int64_t line, const char* message) {
    CLCUtility::AddOtherExceptionErrorInfo();
    CLCLog::OutputLog(kSourceFile, line, "CLCDOMParser::Parse", message);
}

bool HasURLScheme(const std::string& systemId) {
    // "scheme:" as in RFC 3986: a letter, then letters, digits, "+", "-" or ".".
    const auto colon = systemId.find(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    const auto isSchemeChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '+' || c == '-' || c == '.';
    };
    // A character outside the set before the first colon makes the text a path: "sub/a:b.ent" has
    // a slash there and gives false, while "a:b.ent" counts as having a scheme.
    for (std::size_t i = 0; i < colon; ++i) {
        if (!isSchemeChar(systemId[i])) {
            return false;
        }
    }
    return true;
}

// Turns the Xerces DOM parser's handling of the document type into the safe form: the external
// DTD subset and external parameter entities are never read, and the element content learns
// when the document type is over.
class CLCSafeDOMParser : public XercesDOMParser {
public:
    using XercesDOMParser::XercesDOMParser;

    bool contentStarted() const { return m_bContentStarted; }
    // Must run before each parse. Otherwise the flag left by the document before would make the
    // resolver treat this one's document type as content, and the depth left by an aborted parse
    // would count against it.
    void beginDocument() {
        m_bContentStarted = false;
        m_nDepth = 0;
    }

    void startElement(const XMLElementDecl& elemDecl, const unsigned int urlId,
                      const XMLCh* const elemPrefix, const RefVectorOf<XMLAttr>& attrList,
                      const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) override {
        // From the first start tag on, the resolver stops answering with empty input and applies
        // its folder rule instead.
        m_bContentStarted = true;
        // Refused before the element is added: past the limit every further level costs the
        // scanner a walk through all open elements.
        if (m_nDepth + 1 > CLCDOMParser::kMaxNestingDepth) {
            // The comparison lets a level equal to kMaxNestingDepth pass; the next one is refused,
            // even when that element is empty.
            RefuseDeepNesting();
        }
        if (!isEmpty) {
            ++m_nDepth;
        }
        XercesDOMParser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty,
                                      isRoot);
    }

    void endElement(const XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                    const XMLCh* const elemPrefix) override {
        // The depth is unsigned, so taking one from 0 would wrap round to the largest value.
        if (m_nDepth > 0) {
            --m_nDepth;
        }
        XercesDOMParser::endElement(elemDecl, urlId, isRoot, elemPrefix);
    }

private:
    [[noreturn]] void RefuseDeepNesting() const {
        const std::u16string message =
            ToUTF16(("要素の入れ子が深すぎます(上限 " +
                     std::to_string(CLCDOMParser::kMaxNestingDepth) + " 段)。")
                        .c_str());
        if (const Locator* locator = getScanner()->getLocator()) {
            throw SAXParseException(message.c_str(), *locator);
        }
        throw SAXParseException(message.c_str(), nullptr, nullptr, 0, 0);
    }

    // False from beginDocument until the first start tag; the resolver reads it through
    // contentStarted().
    bool m_bContentStarted = false;
    std::size_t m_nDepth = 0;
};

// The root element; a document type, comment or processing instruction may come before it.
DOMNode* RootNode(DOMDocument* document) {
    if (document == nullptr) {
        return nullptr;
    }
    if (DOMElement* root = document->getDocumentElement()) {
        return root;
    }
    // Without a root element the first child of whatever kind stands in. It is null for an empty
    // document, which SetCursor accepts.
    return document->getFirstChild();
}

}  // namespace

// Resolves external entities of the document being parsed. Anything read before the root
// element (the external DTD subset, external parameter entities) is replaced by nothing.
// External general entities are read only when they name a regular file inside the parsed
// file's own folder; a URL of any scheme or a file elsewhere aborts the parse.
class CLCLocalEntityResolver : public XMLEntityResolver {
public:
    // The pointer is not owned. Parser and resolver refer to each other, and Terminate deletes the
    // parser first, so it does not outlive the resolver it calls.
    void setParser(const CLCSafeDOMParser* parser) { m_pParser = parser; }
    // ParseSource sets this anew before each parse. An empty folder makes AllowedPath refuse,
    // which is how a document parsed from memory gets no external entities in its content.
    void setAllowedFolder(std::string folder) { m_strAllowedFolder = std::move(folder); }

    // Xerces takes over the returned source and deletes it after reading.
    InputSource* resolveEntity(XMLResourceIdentifier* resource) override {
        if (m_pParser != nullptr && !m_pParser->contentStarted()) {
            // Static because the source keeps the pointer instead of a copy and is read after this
            // method has returned. The length passed is 0, so the single byte is not read.
            static const XMLByte kNothing[] = {0};
            return new MemBufInputSource(kNothing, 0, resource->getSystemId());
        }
        const std::string systemId = ToUTF8(resource->getSystemId());
        const std::string path = AllowedPath(systemId, ToUTF8(resource->getBaseURI()));
        if (path.empty()) {
            // Refuse throws, so the path below is not empty.
            Refuse(resource, systemId);
        }
        return new LocalFileInputSource(ToUTF16(path.c_str()).c_str());
    }

private:
    // Gives the resolved path of the entity's file, or an empty string when it must not be read.
    std::string AllowedPath(const std::string& systemId, const std::string& baseURI) const {
        if (m_strAllowedFolder.empty() || systemId.empty() || HasURLScheme(systemId)) {
            return {};
        }
        fs::path base = m_strAllowedFolder;
        // An entity named inside another entity is relative to that one's folder: with base
        // /d/sub/a.ent, the id "b.ent" means /d/sub/b.ent. The result must still lie in the
        // allowed folder.
        if (!baseURI.empty() && !HasURLScheme(baseURI) && fs::path(baseURI).is_absolute()) {
            base = fs::path(baseURI).parent_path();
        }
        std::error_code ec;
        // Symbolic links and ".." are resolved before the folder test, so a link inside the folder
        // that leads elsewhere is judged by its target.
        const fs::path resolved = fs::weakly_canonical(base / systemId, ec);
        if (ec || !fs::is_regular_file(resolved, ec)) {
            return {};
        }
        // The paths are compared by whole components, which a plain prefix test would not do: for
        // the folder /data, the file /data2/a.ent gives "../data2/a.ent" and is refused, while
        // /data/sub/a.ent gives "sub/a.ent" and passes.
        const fs::path relative = resolved.lexically_relative(m_strAllowedFolder);
        if (relative.empty() || *relative.begin() == "..") {
            return {};
        }
        return resolved.string();
    }

    // The exception ends the whole parse, so a document with a refused entity is not loaded in
    // part. Without a locator it carries the entity's system id and position 0.
    [[noreturn]] static void Refuse(XMLResourceIdentifier* resource, const std::string& systemId) {
        const std::u16string message = ToUTF16(("外部実体を参照できません: " + systemId).c_str());
        if (const Locator* locator = resource->getLocator()) {
            throw SAXParseException(message.c_str(), *locator);
        }
        throw SAXParseException(message.c_str(), nullptr, resource->getSystemId(), 0, 0);
    }

    const CLCSafeDOMParser* m_pParser = nullptr;
    std::string m_strAllowedFolder;
};

CLCDOMParser::CLCDOMParser() = default;

CLCDOMParser::~CLCDOMParser() {
    Terminate();
}

// With a parser in place this returns true without a second Acquire, so the one Release in
// Terminate stays the right count.
bool CLCDOMParser::Initialize() {
    if (m_pParser != nullptr) {
        return true;
    }
    // Comes before the first Xerces object is made, because these need the platform to be set up.
    if (!CLCXmlPlatform::Acquire()) {
        CLCUtility::AddOtherExceptionErrorInfo();
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDOMParser::Initialize", kUnexpectedError);
        return false;
    }
    try {
        auto resolver = std::make_unique<CLCLocalEntityResolver>();
        auto securityManager = std::make_unique<SecurityManager>();
        securityManager->setEntityExpansionLimit(kEntityExpansionLimit);
        // Made last, so that an exception below destroys it before the resolver and the security
        // manager it points to.
        auto parser =
            std::make_unique<CLCSafeDOMParser>(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr);
        parser->setValidationScheme(XercesDOMParser::Val_Always);
        parser->setDoNamespaces(true);
        // The content of an expanded entity then stands directly among its parent's children,
        // where MoveFirstChild and MoveNextSibling look; they do not descend into reference nodes.
        parser->setCreateEntityReferenceNodes(false);
        // Nothing is ever fetched on the parser's own account, schemas included.
        parser->setLoadExternalDTD(false);
        parser->setLoadSchema(false);
        parser->setDisableDefaultEntityResolution(true);
        parser->setXMLEntityResolver(resolver.get());
        parser->setSecurityManager(securityManager.get());
        resolver->setParser(parser.get());

        // The members are filled only here, where nothing can throw any more. A failure above
        // therefore leaves no half-built parser behind.
        m_pResolver = std::move(resolver);
        m_pSecurityManager = std::move(securityManager);
        m_pParser = parser.release();
        return true;
    } catch (const std::bad_alloc&) {
        CLCUtility::AddOtherExceptionErrorInfo();
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDOMParser::Initialize", kNewFailed);
    } catch (const OutOfMemoryException&) {
        // Xerces reports lack of memory with a type of its own that does not derive from
        // std::bad_alloc.
        CLCUtility::AddOtherExceptionErrorInfo();
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDOMParser::Initialize", kNewFailed);
    } catch (...) {
        CLCUtility::AddOtherExceptionErrorInfo();
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDOMParser::Initialize", kUnexpectedError);
    }
    m_pResolver.reset();
    m_pSecurityManager.reset();
    // Gives back the hold taken at the start; otherwise the count of platform users would stay one
    // too high.
    CLCXmlPlatform::Release();
    return false;
}

void CLCDOMParser::Terminate() {
    m_nCursor = kNoNode;
    // A shared definition's document belongs to the cached parser, so this object drops its
    // reference and clears its pointers but deletes no node.
    m_pShared.reset();
    m_pDocument = nullptr;
    m_pCurrentNode = nullptr;
    // Without a parser this object holds no platform use either. Returning here keeps the
    // destructor from releasing twice after an explicit Terminate.
    if (m_pParser == nullptr) {
        return;
    }
    // The parser owns every document it built; the cursor dies with them.
    delete m_pParser;
    m_pParser = nullptr;
    m_pResolver.reset();
    m_pSecurityManager.reset();
    // Comes last, because deleting the Xerces objects above still needs the platform.
    CLCXmlPlatform::Release();
}

bool CLCDOMParser::ParseDefinition(const std::string& path) {
    // On failure this object keeps the document and cursor it had. On success the document is
    // shared, and only the cursor belongs to this object.
    std::shared_ptr<const CLCDOMParser> parsed = CLCDefinitionCache::Get(path);
    if (!parsed) {
        return false;
    }
    // Must be set before SetCursor, which looks the root up in the shared index. It also keeps the
    // borrowed document alive for as long as the cursor points into it.
    m_pShared = std::move(parsed);
    m_pDocument = m_pShared->m_pDocument;
    SetCursor(RootNode(m_pDocument));
    return true;
}

bool CLCDOMParser::Parse(const char* path) {
    return ParseSource(path, nullptr, nullptr, nullptr);
}

bool CLCDOMParser::Parse(const char* xmlText, const char* bufferId, const char* encoding) {
    if (xmlText == nullptr || bufferId == nullptr || encoding == nullptr) {
        Fail(__LINE__, kUnexpectedError);
        return false;
    }
    return ParseSource(nullptr, xmlText, bufferId, encoding);
}

// Parses the file when `path` is given, else the text. When the parse itself fails, m_pDocument
// and the cursor stay as they were.
bool CLCDOMParser::ParseSource(const char* path, const char* xmlText, const char* bufferId,
                               const char* encoding) {
    if ((path == nullptr && xmlText == nullptr) || m_pParser == nullptr) {
        Fail(__LINE__, kUnexpectedError);
        return false;
    }
    auto* parser = static_cast<CLCSafeDOMParser*>(m_pParser);
    // 0 means that no line is known; only a SAXParseException sets another value.
    m_nErrorLine = 0;
    std::unique_ptr<HandlerBase> handler;
    try {
        // HandlerBase does nothing on warnings and validation errors and throws on fatal ones, so
        // text that is not well-formed ends in the catch blocks below.
        handler = std::make_unique<HandlerBase>();
    } catch (...) {
        Fail(__LINE__, kNewFailed);
        return false;
    }

    try {
        parser->reset();
        parser->beginDocument();
        parser->setErrorHandler(handler.get());
        if (path != nullptr) {
            // A local file only: the path is never taken for a URL.
            std::error_code ec;
            const fs::path absolute = fs::weakly_canonical(fs::absolute(path, ec), ec);
            // The folder is in canonical form because AllowedPath compares it with canonical
            // paths: /d/x.xml gives /d. If the path cannot be resolved, the folder is empty and
            // entities in the content are refused.
            m_pResolver->setAllowedFolder(ec ? std::string() : absolute.parent_path().string());
            const LocalFileInputSource source(ToUTF16(path).c_str());
            parser->parse(source);
        } else {
            m_pResolver->setAllowedFolder({});
            const std::u16string id = ToUTF16(bufferId);
            const std::u16string encodingName = ToUTF16(encoding);
            // The text must end with a NUL, and parsing stops at the first one. With `false` the
            // buffer stays the caller's and has to last only for this call.
            MemBufInputSource source(reinterpret_cast<const XMLByte*>(xmlText),
                                     std::strlen(xmlText), id.c_str(), false);
            // This encoding takes precedence over the one named in the XML declaration.
            source.setEncoding(encodingName.c_str());
            parser->parse(source);
        }
        m_pDocument = parser->getDocument();
        SetCursor(RootNode(m_pDocument));
        // The parser keeps the finished document in its pool across reset(), so m_pDocument and
        // the cursor stay valid until the parser is deleted.
        parser->reset();
        // The handler is destroyed when this method returns, so the parser must not keep its
        // address; the failure path clears it too.
        parser->setErrorHandler(nullptr);
        return true;
    } catch (const SAXParseException& e) {
        m_nErrorLine = static_cast<std::size_t>(e.getLineNumber());
        // Two numbers of up to 11 characters and the UTF-8 labels make at most 49 bytes plus the
        // NUL, so the text is not cut.
        char position[64];
        std::snprintf(position, sizeof position, " (行番号: %d, 列番号: %d)",
                      static_cast<int>(e.getLineNumber()), static_cast<int>(e.getColumnNumber()));
        const std::string message =
            std::string(kUnexpectedError) + "\n" + ToUTF8(e.getMessage()) + position;
        Fail(__LINE__, message.c_str());
    } catch (const XMLException& e) {
        // Neither this type nor DOMException derives from SAXException, so each needs its own
        // catch block. No document line is taken from them.
        const std::string message = std::string(kUnexpectedError) + "\n" + ToUTF8(e.getMessage());
        Fail(__LINE__, message.c_str());
    } catch (const DOMException& e) {
        const std::string message = std::string(kUnexpectedError) + "\n" + ToUTF8(e.getMessage());
        Fail(__LINE__, message.c_str());
    } catch (...) {
        Fail(__LINE__, kUnexpectedError);
    }
    try {
        // Makes the parser usable again after the aborted parse. An exception here is dropped
        // because the first failure is already logged.
        parser->reset();
    } catch (...) {
    }
    parser->setErrorHandler(nullptr);
    return false;
}

// Each cursor move to a DOM node goes through here, so that node and index position stay in step.
// A node that is not in the shared index leaves m_nCursor at kNoNode, and later moves then follow
// the DOM.
void CLCDOMParser::SetCursor(DOMNode* node) {
    m_pCurrentNode = node;
    m_nCursor = kNoNode;
    if (m_pShared != nullptr && node != nullptr) {
        const auto found = m_pShared->m_mapNodeIndex.find(node);
        if (found != m_pShared->m_mapNodeIndex.end()) {
            m_nCursor = found->second;
        }
    }
}

// Like the other moves, answers 0 when the cursor moved and -1, with the cursor unchanged, when
// there is nowhere to go.
int CLCDOMParser::MoveRoot() {
    DOMNode* root = RootNode(m_pDocument);
    if (root == nullptr) {
        return -1;
    }
    SetCursor(root);
    return 0;
}

int CLCDOMParser::MoveFirstChild() {
    if (const IndexedNode* at = CursorNode()) {
        if (at->nFirstChild == kNoNode) {
            return -1;
        }
        SetCursorAt(at->nFirstChild);
        return 0;
    }
    if (m_pCurrentNode == nullptr) {
        return -1;
    }
    // Text and comments are passed over: in <a>x<b/></a> the first child of a is b.
    for (DOMNode* child = m_pCurrentNode->getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
            SetCursor(child);
            return 0;
        }
    }
    return -1;
}

int CLCDOMParser::MoveNextSibling() {
    if (const IndexedNode* at = CursorNode()) {
        if (at->nNextSibling == kNoNode) {
            return -1;
        }
        SetCursorAt(at->nNextSibling);
        return 0;
    }
    if (m_pCurrentNode == nullptr) {
        return -1;
    }
    // The search starts after the current node, so calling this until it gives -1 visits the
    // remaining sibling elements in document order.
    for (DOMNode* sibling = m_pCurrentNode->getNextSibling(); sibling != nullptr;
         sibling = sibling->getNextSibling()) {
        if (sibling->getNodeType() == DOMNode::ELEMENT_NODE) {
            SetCursor(sibling);
            return 0;
        }
    }
    return -1;
}

int CLCDOMParser::MoveParent() {
    // kNoNode means that there is no parent at all, kOutside that the parent is not in the index;
    // the latter is followed through the DOM below. From the root element the cursor moves to the
    // document node.
    if (const IndexedNode* at = CursorNode(); at != nullptr && at->nParent != kOutside) {
        if (at->nParent == kNoNode) {
            return -1;
        }
        SetCursorAt(at->nParent);
        return 0;
    }
    if (m_pCurrentNode == nullptr || m_pCurrentNode->getParentNode() == nullptr) {
        return -1;
    }
    SetCursor(m_pCurrentNode->getParentNode());
    return 0;
}

// Counts child nodes of every kind, so true does not promise that MoveFirstChild succeeds:
// <a>x</a> has a child, but no child element.
bool CLCDOMParser::HasChild() {
    if (const IndexedNode* at = CursorNode()) {
        return at->bHasChildNodes;
    }
    return m_pCurrentNode != nullptr && m_pCurrentNode->hasChildNodes();
}

// Builds the index in two passes: the first numbers the nodes and copies their names and
// attributes, the second links them.
void CLCDOMParser::IndexElements() {
    m_vecNodes.clear();
    m_mapNodeIndex.clear();
    if (m_pDocument == nullptr) {
        return;
    }
    // The document node and every element, in document order.
    std::vector<DOMNode*> pending{m_pDocument};
    // An explicit stack keeps deep documents off the call stack. Children are pushed from last to
    // first, so the first child is taken next, which gives document order.
    while (!pending.empty()) {
        DOMNode* node = pending.back();
        pending.pop_back();
        for (DOMNode* child = node->getLastChild(); child != nullptr;
             child = child->getPreviousSibling()) {
            pending.push_back(child);
        }
        const bool element = node->getNodeType() == DOMNode::ELEMENT_NODE;
        if (!element && node != m_pDocument) {
            continue;
        }
        // The size before the insertion is the new node's position, so map and vector agree; the
        // document node gets 0.
        m_mapNodeIndex.emplace(node, static_cast<std::uint32_t>(m_vecNodes.size()));
        IndexedNode& indexed = m_vecNodes.emplace_back();
        indexed.pNode = node;
        indexed.bElement = element;
        indexed.bHasChildNodes = node->hasChildNodes();
        indexed.strName = ToUTF8(node->getNodeName());
        if (const DOMNamedNodeMap* attributes = element ? node->getAttributes() : nullptr) {
            for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
                const DOMNode* attribute = attributes->item(i);
                indexed.vecAttributes.emplace_back(ToUTF8(attribute->getNodeName()),
                                                   ToUTF8(attribute->getNodeValue()));
            }
        }
    }
    // The links need a second pass because first children and next siblings have higher numbers
    // than the node that points to them. For <a>x<b/>y<c/></a> the document is 0, a 1, b 2 and c
    // 3; a gets first child 2 and b next sibling 3.
    const auto indexOf = [this](const DOMNode* node) {
        const auto found = m_mapNodeIndex.find(node);
        return found != m_mapNodeIndex.end() ? found->second : kNoNode;
    };
    const auto nextElement = [](DOMNode* node) {
        while (node != nullptr && node->getNodeType() != DOMNode::ELEMENT_NODE) {
            node = node->getNextSibling();
        }
        return node;
    };
    for (IndexedNode& indexed : m_vecNodes) {
        if (const DOMNode* parent = indexed.pNode->getParentNode()) {
            const std::uint32_t index = indexOf(parent);
            indexed.nParent = index == kNoNode ? kOutside : index;
        }
        if (DOMNode* child = nextElement(indexed.pNode->getFirstChild())) {
            indexed.nFirstChild = indexOf(child);
        }
        if (DOMNode* sibling = nextElement(indexed.pNode->getNextSibling())) {
            indexed.nNextSibling = indexOf(sibling);
        }
    }
}

// On the document node, which MoveParent can reach, this gives "#document"; without a current node
// it gives an empty string.
std::string CLCDOMParser::GetNodeName() {
    if (const IndexedNode* at = CursorNode()) {
        return at->strName;
    }
    return m_pCurrentNode == nullptr ? std::string() : ToUTF8(m_pCurrentNode->getNodeName());
}

// An attribute that is missing and one whose value is empty both give an empty string, so callers
// cannot tell them apart here.
std::string CLCDOMParser::GetAttribute(const char* name) {
    if (m_pCurrentNode == nullptr || name == nullptr) {
        return {};
    }
    if (const IndexedNode* at = CursorNode()) {
        // The document node is indexed too but has no attributes.
        if (!at->bElement) {
            return {};
        }
        const std::string_view wanted(name);
        for (const auto& [attributeName, value] : at->vecAttributes) {
            if (attributeName == wanted) {
                return value;
            }
        }
        return {};
    }
    // The cast below is valid only for elements, and the cursor can stand on the document node or
    // on what RootNode returned in place of a root.
    if (m_pCurrentNode->getNodeType() != DOMNode::ELEMENT_NODE) {
        return {};
    }
    const auto* element = static_cast<const DOMElement*>(m_pCurrentNode);
    return ToUTF8(element->getAttribute(ToUTF16(name).c_str()));
}
