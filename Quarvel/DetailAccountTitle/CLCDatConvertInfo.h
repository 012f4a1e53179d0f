// The state of the one detail check that is running: the CSV file, the definition and the
// arguments. Created on first use and destroyed at the end of every library call.
#pragma once

#include <memory>
#include <tuple>

class CLCDatCsvFile;
class CLCDatDefinition;
class CLCDatITData;

class CLCDatConvertInfo {
public:
    static CLCDatConvertInfo* instance();
    static void destroy();

    virtual ~CLCDatConvertInfo();

    CLCDatCsvFile* GetCsvFile() { return m_pCsvFile.get(); }
    CLCDatDefinition* GetDefinition() { return m_pDefinition.get(); }
    CLCDatITData* GetITData() { return m_pITData.get(); }
    std::tuple<CLCDatCsvFile*, CLCDatDefinition*, CLCDatITData*> GetConvertTable() {
        return {GetCsvFile(), GetDefinition(), GetITData()};
    }

    void Terminate();

private:
    CLCDatConvertInfo();

    static CLCDatConvertInfo* m_pInstance;

    std::unique_ptr<CLCDatCsvFile> m_pCsvFile;
    std::unique_ptr<CLCDatDefinition> m_pDefinition;
    std::unique_ptr<CLCDatITData> m_pITData;
};
