#pragma once

#include "CLCAccountBook.h"
#include "CLCAccountItem2.h"

class CLCKamokuCodeListCSV;

// A statement with its top-level items, each holding its subtree. Copies copy the whole tree.
class CLCAccountBook2 : public CLCAccountBook {
public:
    using Items = CLCAccountItem2::Children;

    CLCAccountBook2() = default;
    ~CLCAccountBook2() override = default;

    // Takes the items over, counting them with their subtrees.
    bool SetAccountItems(Items items);
    // The same for items known to be itemCount with their subtrees.
    bool SetAccountItems(Items items, size_t itemCount);
    // The items with their subtrees.
    size_t GetItemCount() const { return m_nItemCount; }
    Items::const_iterator GetAccountItemBegin2() const { return m_listAccountItem2.begin(); }
    Items::const_iterator GetAccountItemEnd2() const { return m_listAccountItem2.end(); }
    const Items& GetAccountItems2() const { return m_listAccountItem2; }

    // Completes every item from the code list; true when every item completed.
    bool SetDataWithProperty(const CLCKamokuCodeListCSV& codeList);

private:
    Items m_listAccountItem2;
    size_t m_nItemCount = 0;
};
