// One node of the definition tree: an "item" of a report (a CSV column and its checks), or the
// report itself (CLCDatXMLDefReport), whose children are its items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CLCDatValidator.h"

class CLCDOMParser;
class CLCDatCsvFile;

class CLCDatXMLDefineNode {
public:
    CLCDatXMLDefineNode() = default;
    virtual ~CLCDatXMLDefineNode() = default;
    CLCDatXMLDefineNode(const CLCDatXMLDefineNode&) = delete;
    CLCDatXMLDefineNode& operator=(const CLCDatXMLDefineNode&) = delete;

    // Reads the "item" element at the document's cursor; 0, or non-zero when its checks cannot
    // be built.
    virtual int Initialize(CLCDOMParser* document);
    // Runs this node's checks and then its children's over record `row`; 0 or -1.
    virtual int ValidateCsv(CLCDatCsvFile* csv, int64_t row);
    // The checks of a total row: this node's own, then its children for row kind "1".
    virtual int ValidateCsvOfGoukei(CLCDatCsvFile* csv, int64_t row);

    // A new node for the "item" element at the cursor (class chosen by its "type"), or null.
    static std::unique_ptr<CLCDatXMLDefineNode> CreateNode(CLCDOMParser* document);
    // Appends `node` to `report`'s children; `fail` when there is no node.
    static int LocateValidNode(CLCDatXMLDefineNode* report,
                               std::unique_ptr<CLCDatXMLDefineNode> node, int fail);

    const std::string& GetName() const { return m_strName; }
    const std::string& GetId() const { return m_strId; }
    int64_t GetColumn() const { return m_nColumn; }
    const std::string& GetMeisaiGoukei() const { return m_strMeisaiGoukei; }
    // The node's checks; null when it has none.
    const CLCDatValidator* GetValidator() const { return m_pValidator.get(); }
    const std::vector<std::unique_ptr<CLCDatXMLDefineNode>>& GetChildren() const {
        return m_vecChildren;
    }

protected:
    std::string m_strName;
    std::string m_strId;
    int64_t m_nColumn = -1;
    std::string m_strMeisaiGoukei;
    std::vector<std::unique_ptr<CLCDatXMLDefineNode>> m_vecChildren;
    std::unique_ptr<CLCDatValidator> m_pValidator;
};
