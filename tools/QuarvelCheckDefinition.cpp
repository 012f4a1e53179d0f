#include "QuarvelCheckDefinition.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

using namespace xercesc;

namespace {

// Xerces counts its initialisations, so this pairs with whatever the library does.
class XercesUse {
public:
    XercesUse() { XMLPlatformUtils::Initialize(); }
    ~XercesUse() { XMLPlatformUtils::Terminate(); }
    XercesUse(const XercesUse&) = delete;
    XercesUse& operator=(const XercesUse&) = delete;
};

std::string Utf8(const XMLCh* text) {
    if (text == nullptr) {
        return {};
    }
    TranscodeToStr utf8(text, "UTF-8");
    return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

std::string Attribute(const DOMElement* element, const char* name) {
    XMLCh* key = XMLString::transcode(name);
    const std::string value = Utf8(element->getAttribute(key));
    XMLString::release(&key);
    return value;
}

std::string NameOfElement(const DOMElement* element) {
    return Utf8(element->getTagName());
}

std::vector<const DOMElement*> ChildElements(const DOMNode* parent, const char* name) {
    std::vector<const DOMElement*> children;
    for (const DOMNode* child = parent->getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
            const auto* element = static_cast<const DOMElement*>(child);
            if (NameOfElement(element) == name) {
                children.push_back(element);
            }
        }
    }
    return children;
}

// A positive decimal column from 1, or 0.
std::size_t ColumnOf(const std::string& text) {
    const long long column = std::atoll(text.c_str());
    return column > 0 ? static_cast<std::size_t>(column) : 0;
}

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string QuarvelCheckDefinition::FileFor(const std::string& bundlePath,
                                            const std::string& reportId,
                                            const std::string& version) {
    const char* folder = reportId.rfind("HOI", 0) == 0 ? "AccountTitle" : "AppendedTable";
    return (std::filesystem::path(bundlePath) / folder / (reportId + "_" + version + "_vld.xml"))
        .string();
}

bool QuarvelCheckDefinition::Load(const std::string& file, const std::string& version,
                                  std::string& error) {
    m_vecReports.clear();
    XercesUse xerces;
    XercesDOMParser parser;
    parser.setValidationScheme(XercesDOMParser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    HandlerBase errors;
    parser.setErrorHandler(&errors);
    try {
        parser.parse(file.c_str());
    } catch (...) {
        error = "the definition " + file + " cannot be read";
        return false;
    }
    const DOMDocument* document = parser.getDocument();
    if (document == nullptr || document->getDocumentElement() == nullptr) {
        error = "the definition " + file + " cannot be read";
        return false;
    }
    for (const DOMElement* reportElement :
         ChildElements(document->getDocumentElement(), "report")) {
        if (Attribute(reportElement, "reportVR") != version) {
            continue;
        }
        Report report{Attribute(reportElement, "id"), {}};
        for (const DOMElement* itemElement : ChildElements(reportElement, "item")) {
            Item item{Attribute(itemElement, "id"),
                      Attribute(itemElement, "type"),
                      Attribute(itemElement, "meisaiGoukei"),
                      ColumnOf(Attribute(itemElement, "column")),
                      {}};
            for (const DOMElement* validElement : ChildElements(itemElement, "valid")) {
                const std::size_t column = ColumnOf(Attribute(validElement, "column"));
                item.vecValids.push_back(
                    {Attribute(validElement, "id"), Attribute(validElement, "value"),
                     Attribute(validElement, "max"), column != 0 ? column : item.nColumn});
            }
            report.vecItems.push_back(std::move(item));
        }
        m_vecReports.push_back(std::move(report));
    }
    return true;
}

const QuarvelCheckDefinition::Report* QuarvelCheckDefinition::FindReport(
    const std::string& formatKind) const {
    const std::string bare = formatKind.substr(0, formatKind.find('('));
    for (const Report& report : m_vecReports) {
        if (report.strId == bare) {
            return &report;
        }
    }
    return nullptr;
}

std::string QuarvelCheckDefinition::NameOf(const Report& report, const std::string& rowKind,
                                           std::size_t column) {
    const auto applies = [&](const Item& item) {
        return rowKind.empty() || item.strRowKind.empty() || item.strRowKind == rowKind;
    };
    // The item that owns the column names it best, on the record's own row kind first: a total
    // row's "must be empty" item covers many columns that detail rows name one by one.
    for (const bool sameRowKind : {true, false}) {
        for (const Item& item : report.vecItems) {
            if (item.nColumn == column && (!sameRowKind || applies(item))) {
                return item.strName;
            }
        }
    }
    // Then an item that checks the column as a part of itself (the year of a date).
    for (const Item& item : report.vecItems) {
        for (const Valid& valid : item.vecValids) {
            if (valid.nColumn == column && applies(item)) {
                return item.strName;
            }
        }
    }
    return {};
}

void QuarvelCheckDefinition::AddWants(const Item& item, std::size_t column,
                                      QuarvelCheckColumn& wants) {
    bool digitsOnly = false;
    std::size_t fixedLength = 0;
    for (const Valid& valid : item.vecValids) {
        if (valid.nColumn != column) {
            continue;
        }
        if (valid.strId == "multibyte") {
            wants.bFullWidth = true;
        } else if (valid.strId == "number" || valid.strId == "range" || valid.strId == "range2") {
            wants.bAmount = true;
        } else if (valid.strId == "decimal") {
            wants.bDecimal = true;
        } else if (valid.strId == "alnum") {
            digitsOnly = true;
        } else if (valid.strId == "length" && AllDigits(valid.strValue)) {
            fixedLength = static_cast<std::size_t>(std::atoll(valid.strValue.c_str()));
        }
    }
    // Only codes and the parts of dates are padded: a registration or corporate number that is
    // short has lost a digit somewhere, not a leading zero.
    const bool code = item.strType == "Kubun" || item.strType == "Date";
    if (code && digitsOnly && fixedLength > 0) {
        wants.nCodeWidth = fixedLength;
    }
}

QuarvelCheckColumn QuarvelCheckDefinition::Column(const std::string& formatKind,
                                                  const std::string& rowKind,
                                                  std::size_t column) const {
    QuarvelCheckColumn wants;
    // The first two columns are the record's kinds, named by the layout rather than by an item.
    if (column == 1) {
        wants.strName = "フォーマット区分";
    } else if (column == 2 && !rowKind.empty()) {
        wants.strName = "行区分";
    }
    const Report* report = FindReport(formatKind);
    if (report == nullptr) {
        return wants;
    }
    if (wants.strName.empty()) {
        wants.strName = NameOf(*report, rowKind, column);
    }
    for (const Item& item : report->vecItems) {
        if (rowKind.empty() || item.strRowKind.empty() || item.strRowKind == rowKind) {
            AddWants(item, column, wants);
        }
    }
    return wants;
}
