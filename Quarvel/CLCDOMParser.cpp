/*
 * Builds a DOM tree with Xerces, from a file or a text in memory, and walks it with a cursor that
 * stops on elements. Initialize wires three objects together: the parser, the resolver that
 * decides which external entities may be read, and the entity expansion limit. ParseSource does
 * the parsing and turns exceptions into one error entry, a log line and false. A definition file
 * takes another path: its document belongs to a parser shared through the cache, and this object
 * adds only its own cursor. Reads then prefer the shared parser's attribute table to the DOM.
 */
#include "CLCDOMParser.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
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
        if (static_cast<unsigned char>(*c) >= 0x80) {
            // One byte outside ASCII discards what was gathered so far and converts the whole text
            // again from its start.
            const icu::UnicodeString converted = icu::UnicodeString::fromUTF8(text);
            return std::u16string(converted.getBuffer(),
                                  static_cast<std::size_t>(converted.length()));
        }
        ascii.push_back(static_cast<char16_t>(*c));
    }
    return ascii;
}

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

// The caller passes its own __LINE__, so the log shows which check or catch failed although they
// share this function.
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
    // A colon behind some other character belongs to a path: in "./a:b.ent" the slash comes first,
    // so the answer is false.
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
    void beginDocument() {
        m_bContentStarted = false;
        m_nDepth = 0;
    }

    void startElement(const XMLElementDecl& elemDecl, const unsigned int urlId,
                      const XMLCh* const elemPrefix, const RefVectorOf<XMLAttr>& attrList,
                      const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) override {
        // From here on the resolver stops answering with empty sources and starts checking paths,
        // so this must be set before entities in the content are reached.
        m_bContentStarted = true;
        // Refused before the element is added: past the limit every further level costs the
        // scanner a walk through all open elements.
        if (m_nDepth + 1 > CLCDOMParser::kMaxNestingDepth) {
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
        // The count is unsigned: going below 0 would wrap to a huge number and refuse the next
        // element.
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
        // The locator gives the exception the line and column that ParseSource reports; without
        // one both are 0.
        if (const Locator* locator = getScanner()->getLocator()) {
            throw SAXParseException(message.c_str(), *locator);
        }
        throw SAXParseException(message.c_str(), nullptr, nullptr, 0, 0);
    }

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
    return document->getFirstChild();
}

}  // namespace

// Resolves external entities of the document being parsed. Anything read before the root
// element (the external DTD subset, external parameter entities) is replaced by nothing.
// External general entities are read only when they name a regular file inside the parsed
// file's own folder; a URL of any scheme or a file elsewhere aborts the parse.
class CLCLocalEntityResolver : public XMLEntityResolver {
public:
    // The pointer is borrowed. Parser and resolver refer to each other, so Terminate deletes the
    // parser first and the resolver after it.
    void setParser(const CLCSafeDOMParser* parser) { m_pParser = parser; }
    void setAllowedFolder(std::string folder) { m_strAllowedFolder = std::move(folder); }

    // The parser takes ownership of the source returned. Before the root element the answer is an
    // empty source; afterwards it is a file that passed AllowedPath, or an exception that ends the
    // parse.
    InputSource* resolveEntity(XMLResourceIdentifier* resource) override {
        if (m_pParser != nullptr && !m_pParser->contentStarted()) {
            // Static because the source refers to these bytes without copying them; the length
            // passed is 0, so none is read.
            static const XMLByte kNothing[] = {0};
            return new MemBufInputSource(kNothing, 0, resource->getSystemId());
        }
        const std::string systemId = ToUTF8(resource->getSystemId());
        const std::string path = AllowedPath(systemId, ToUTF8(resource->getBaseURI()));
        if (path.empty()) {
            Refuse(resource, systemId);
        }
        return new LocalFileInputSource(ToUTF16(path.c_str()).c_str());
    }

private:
    // Returns the resolved path, or an empty string for a refusal. An empty allowed folder refuses
    // everything, which is how in-memory texts are kept from reading files.
    std::string AllowedPath(const std::string& systemId, const std::string& baseURI) const {
        if (m_strAllowedFolder.empty() || systemId.empty() || HasURLScheme(systemId)) {
            return {};
        }
        fs::path base = m_strAllowedFolder;
        // An entity named inside another entity file is relative to that file's folder, not to the
        // main document's. The check against the allowed folder below still applies to the result.
        if (!baseURI.empty() && !HasURLScheme(baseURI) && fs::path(baseURI).is_absolute()) {
            base = fs::path(baseURI).parent_path();
        }
        std::error_code ec;
        // Resolves ".." and symbolic links first, so the folder check sees where the file really
        // lies. An absolute system id replaces the base here and is checked in the same way.
        const fs::path resolved = fs::weakly_canonical(base / systemId, ec);
        if (ec || !fs::is_regular_file(resolved, ec)) {
            return {};
        }
        // With the folder /data/in, /data/in/sub/a.ent gives "sub/a.ent" and is accepted;
        // /data/b.ent gives "../../data/b.ent" or "../b.ent", starts with ".." and is refused. An
        // empty result means the two paths have no relation.
        const fs::path relative = resolved.lexically_relative(m_strAllowedFolder);
        if (relative.empty() || *relative.begin() == "..") {
            return {};
        }
        return resolved.string();
    }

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

bool CLCDOMParser::Initialize() {
    // A second call changes nothing, so the platform is counted once per live parser and one
    // Terminate balances it.
    if (m_pParser != nullptr) {
        return true;
    }
    if (!CLCXmlPlatform::Acquire()) {
        CLCUtility::AddOtherExceptionErrorInfo();
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDOMParser::Initialize", kUnexpectedError);
        return false;
    }
    try {
        // Locals own the three objects until every setting has succeeded; if a step throws, they
        // clean up and the members stay null.
        auto resolver = std::make_unique<CLCLocalEntityResolver>();
        auto securityManager = std::make_unique<SecurityManager>();
        securityManager->setEntityExpansionLimit(kEntityExpansionLimit);
        auto parser =
            std::make_unique<CLCSafeDOMParser>(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr);
        parser->setValidationScheme(XercesDOMParser::Val_Always);
        parser->setDoNamespaces(true);
        // Entity content goes straight into the tree. Under a reference node, elements brought in
        // by an entity would be missed by the cursor moves, which look only at direct element
        // children.
        parser->setCreateEntityReferenceNodes(false);
        // Nothing is ever fetched on the parser's own account, schemas included.
        parser->setLoadExternalDTD(false);
        parser->setLoadSchema(false);
        parser->setDisableDefaultEntityResolution(true);
        // The parser keeps plain pointers to the resolver and the security manager, so both must
        // outlive it.
        parser->setXMLEntityResolver(resolver.get());
        parser->setSecurityManager(securityManager.get());
        resolver->setParser(parser.get());

        // Nothing from here on can throw. A non-null m_pParser is the mark that the object is
        // initialized and holds one count on the platform.
        m_pResolver = std::move(resolver);
        m_pSecurityManager = std::move(securityManager);
        m_pParser = parser.release();
        return true;
    } catch (const std::bad_alloc&) {
        CLCUtility::AddOtherExceptionErrorInfo();
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDOMParser::Initialize", kNewFailed);
    } catch (const OutOfMemoryException&) {
        CLCUtility::AddOtherExceptionErrorInfo();
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDOMParser::Initialize", kNewFailed);
    } catch (...) {
        CLCUtility::AddOtherExceptionErrorInfo();
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDOMParser::Initialize", kUnexpectedError);
    }
    m_pResolver.reset();
    m_pSecurityManager.reset();
    // Gives back the count taken above. The parser was already destroyed on leaving the try block,
    // as it must be while the platform is still up; Terminate will not release again because
    // m_pParser is null.
    CLCXmlPlatform::Release();
    return false;
}

void CLCDOMParser::Terminate() {
    // Done before the parser check because ParseDefinition works without Initialize. The document
    // and cursor may point into the shared parser, so they are cleared along with it.
    m_pShared.reset();
    m_pDocument = nullptr;
    m_pCurrentNode = nullptr;
    if (m_pParser == nullptr) {
        return;
    }
    // The parser owns every document it built; the cursor dies with them.
    delete m_pParser;
    m_pParser = nullptr;
    m_pResolver.reset();
    m_pSecurityManager.reset();
    CLCXmlPlatform::Release();
}

bool CLCDOMParser::ParseDefinition(const std::string& path) {
    // On failure nothing has been changed yet, so a document and cursor from an earlier call
    // remain usable.
    std::shared_ptr<const CLCDOMParser> parsed = CLCDefinitionCache::Get(path);
    if (!parsed) {
        return false;
    }
    // Holding the shared parser keeps its document alive. This may drop the last hold on the
    // previous definition, so the document and cursor are set anew at once.
    m_pShared = std::move(parsed);
    m_pDocument = m_pShared->m_pDocument;
    m_pCurrentNode = RootNode(m_pDocument);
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

bool CLCDOMParser::ParseSource(const char* path, const char* xmlText, const char* bufferId,
                               const char* encoding) {
    // Exactly one source is used: the file when path is given, else the text. Without a successful
    // Initialize there is no parser and the call fails.
    if ((path == nullptr && xmlText == nullptr) || m_pParser == nullptr) {
        Fail(__LINE__, kUnexpectedError);
        return false;
    }
    // The cast holds because Initialize creates the parser as this class.
    auto* parser = static_cast<CLCSafeDOMParser*>(m_pParser);
    m_nErrorLine = 0;
    std::unique_ptr<HandlerBase> handler;
    try {
        handler = std::make_unique<HandlerBase>();
    } catch (...) {
        Fail(__LINE__, kNewFailed);
        return false;
    }

    try {
        // Xerces keeps the previous document in its pool instead of deleting it, so older
        // documents live until the parser is deleted.
        parser->reset();
        // Clears what the last parse left behind: a set content flag would expose the document
        // type to file lookups, and an aborted parse leaves a depth above 0.
        parser->beginDocument();
        // HandlerBase ignores warnings and validation errors and throws on fatal ones, so a
        // document that is well-formed but not valid still parses.
        parser->setErrorHandler(handler.get());
        if (path != nullptr) {
            // A local file only: the path is never taken for a URL.
            std::error_code ec;
            // The resolver compares canonical paths, so the folder must be canonical too. If it
            // cannot be determined it is left empty, which refuses external entities but still
            // lets the file itself be parsed.
            const fs::path absolute = fs::weakly_canonical(fs::absolute(path, ec), ec);
            m_pResolver->setAllowedFolder(ec ? std::string() : absolute.parent_path().string());
            const LocalFileInputSource source(ToUTF16(path).c_str());
            parser->parse(source);
        } else {
            m_pResolver->setAllowedFolder({});
            const std::u16string id = ToUTF16(bufferId);
            const std::u16string encodingName = ToUTF16(encoding);
            // The text must end with a zero byte and contain none before it. The last argument,
            // false, leaves the buffer with the caller.
            MemBufInputSource source(reinterpret_cast<const XMLByte*>(xmlText),
                                     std::strlen(xmlText), id.c_str(), false);
            // An encoding set on the source takes precedence over the one in the text's XML
            // declaration.
            source.setEncoding(encodingName.c_str());
            parser->parse(source);
        }
        // Taken before the reset, after which the parser no longer hands the document out, though
        // it still owns it.
        m_pDocument = parser->getDocument();
        m_pCurrentNode = RootNode(m_pDocument);
        parser->reset();
        // The handler is local to this call; the parser must not keep a pointer to it.
        parser->setErrorHandler(nullptr);
        return true;
    } catch (const SAXParseException& e) {
        // Syntax errors, refused entities and excessive nesting arrive here; the other handlers
        // have no position and leave the line at 0.
        m_nErrorLine = static_cast<std::size_t>(e.getLineNumber());
        char position[64];
        std::snprintf(position, sizeof position, " (行番号: %d, 列番号: %d)",
                      static_cast<int>(e.getLineNumber()), static_cast<int>(e.getColumnNumber()));
        const std::string message =
            std::string(kUnexpectedError) + "\n" + ToUTF8(e.getMessage()) + position;
        Fail(__LINE__, message.c_str());
    } catch (const XMLException& e) {
        const std::string message = std::string(kUnexpectedError) + "\n" + ToUTF8(e.getMessage());
        Fail(__LINE__, message.c_str());
    } catch (const DOMException& e) {
        const std::string message = std::string(kUnexpectedError) + "\n" + ToUTF8(e.getMessage());
        Fail(__LINE__, message.c_str());
    } catch (...) {
        Fail(__LINE__, kUnexpectedError);
    }
    // The failure is already reported, so a second one here is swallowed and the handler is still
    // detached below. The document and cursor of an earlier successful parse are left as they
    // were.
    try {
        parser->reset();
    } catch (...) {
    }
    parser->setErrorHandler(nullptr);
    return false;
}

int CLCDOMParser::MoveRoot() {
    DOMNode* root = RootNode(m_pDocument);
    if (root == nullptr) {
        return -1;
    }
    m_pCurrentNode = root;
    return 0;
}

int CLCDOMParser::MoveFirstChild() {
    if (m_pCurrentNode == nullptr) {
        return -1;
    }
    // Steps over text, comments and the like: the line break after an opening tag is itself a
    // child node. The cursor is assigned only on a find.
    for (DOMNode* child = m_pCurrentNode->getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
            m_pCurrentNode = child;
            return 0;
        }
    }
    return -1;
}

int CLCDOMParser::MoveNextSibling() {
    if (m_pCurrentNode == nullptr) {
        return -1;
    }
    for (DOMNode* sibling = m_pCurrentNode->getNextSibling(); sibling != nullptr;
         sibling = sibling->getNextSibling()) {
        if (sibling->getNodeType() == DOMNode::ELEMENT_NODE) {
            m_pCurrentNode = sibling;
            return 0;
        }
    }
    return -1;
}

int CLCDOMParser::MoveParent() {
    // From the root element the parent is the document node, so that move succeeds; the next one
    // finds no parent and returns -1.
    if (m_pCurrentNode == nullptr || m_pCurrentNode->getParentNode() == nullptr) {
        return -1;
    }
    m_pCurrentNode = m_pCurrentNode->getParentNode();
    return 0;
}

bool CLCDOMParser::HasChild() {
    // True does not promise that MoveFirstChild succeeds: an element holding only text has a child
    // but no child element.
    return m_pCurrentNode != nullptr && m_pCurrentNode->hasChildNodes();
}

void CLCDOMParser::IndexElements() {
    m_mapElements.clear();
    // An explicit stack takes the place of recursion. The order of the visits does not matter,
    // since the table is keyed by node.
    std::vector<DOMNode*> pending;
    if (m_pDocument != nullptr) {
        pending.push_back(m_pDocument);
    }
    while (!pending.empty()) {
        DOMNode* node = pending.back();
        pending.pop_back();
        for (DOMNode* child = node->getFirstChild(); child != nullptr;
             child = child->getNextSibling()) {
            pending.push_back(child);
        }
        // Other nodes get no entry, but their children were queued above; that is how the walk
        // gets from the document node to the root.
        if (node->getNodeType() != DOMNode::ELEMENT_NODE) {
            continue;
        }
        Element& element = m_mapElements[node];
        element.strName = ToUTF8(node->getNodeName());
        if (const DOMNamedNodeMap* attributes = node->getAttributes()) {
            for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
                const DOMNode* attribute = attributes->item(i);
                element.vecAttributes.emplace_back(ToUTF8(attribute->getNodeName()),
                                                   ToUTF8(attribute->getNodeValue()));
            }
        }
    }
}

const CLCDOMParser::Element* CLCDOMParser::IndexedElement() const {
    if (m_pShared == nullptr || m_pCurrentNode == nullptr) {
        return nullptr;
    }
    // The cursor is this object's, the table the shared parser's; they match because both use the
    // same node pointers. A node that is not an element, or a document never indexed, gives null
    // and the caller asks the DOM.
    const auto found = m_pShared->m_mapElements.find(m_pCurrentNode);
    return found != m_pShared->m_mapElements.end() ? &found->second : nullptr;
}

std::string CLCDOMParser::GetNodeName() {
    if (const Element* element = IndexedElement()) {
        return element->strName;
    }
    // Also serves the document node, reachable through MoveParent, whose DOM name is "#document".
    return m_pCurrentNode == nullptr ? std::string() : ToUTF8(m_pCurrentNode->getNodeName());
}

std::string CLCDOMParser::GetAttribute(const char* name) {
    // The type check also guards the cast to DOMElement below.
    if (m_pCurrentNode == nullptr || name == nullptr ||
        m_pCurrentNode->getNodeType() != DOMNode::ELEMENT_NODE) {
        return {};
    }
    if (const Element* indexed = IndexedElement()) {
        for (const auto& [attributeName, value] : indexed->vecAttributes) {
            if (attributeName == name) {
                return value;
            }
        }
        // The table holds all attributes of the element, so a miss is final and the DOM need not
        // be asked. An absent attribute and an empty one look the same to the caller.
        return {};
    }
    const auto* element = static_cast<const DOMElement*>(m_pCurrentNode);
    return ToUTF8(element->getAttribute(ToUTF16(name).c_str()));
}
