#ifndef PEMMET_CLHOSTPROTOCOL_H
#define PEMMET_CLHOSTPROTOCOL_H

// What the host and the extension say to each other through the host URL and the data file:
// the operation names (the URL's host part, Lumbra://<operation>?uid=<unique id>) and the keys
// of data.plist. The page knows them all; they never change.
struct CLHostProtocol {
    // The URL scheme of the host.
    static constexpr const char* kScheme = "Lumbra";

    // Operations.
    static constexpr const char* kCsvConvStartProcess = "CsvConvStartProcess";
    static constexpr const char* kGetFolderPath = "GetFolderPath";
    static constexpr const char* kGetFolderPath2 = "GetFolderPath2";
    static constexpr const char* kCsvCheckToDetailAccountTitle = "CsvCheckToDetailAccountTitle";
    static constexpr const char* kCsvCheckToDetailAccountTitle2 = "CsvCheckToDetailAccountTitle2";
    static constexpr const char* kCsvCheckToAppendedTable = "CsvCheckToAppendedTable";
    static constexpr const char* kCsvWrite = "CsvWrite";
    static constexpr const char* kCsvCheckToXbrl2 = "CsvCheckToXbrl2";
    static constexpr const char* kHSCsvCheck2 = "HSCsvCheck2";
    static constexpr const char* kCsvConvEndProcess = "CsvConvEndProcess";

    // Keys of the data file: the request's arguments, the host's result keys ("result" is
    // stored last, with the others in the same rewrite), and what a clear keeps.
    static constexpr const char* kResult = "result";
    static constexpr const char* kDetailErrorInfo = "detailErrorInfo";
    static constexpr const char* kBookmark = "bookmark";
    static constexpr const char* kDebugOutput = "DebugOutput";
    static constexpr const char* kIniFile = "iniFile";
    static constexpr const char* kVersionNo = "versionNo";
    static constexpr const char* kFolderPath = "folderPath";
    static constexpr const char* kFileName = "fileName";
    static constexpr const char* kFilePath = "filePath";
    static constexpr const char* kStyleVersion = "styleVersion";
    static constexpr const char* kConformity = "conformity";
    static constexpr const char* kWriteData = "writeData";
    static constexpr const char* kDefaultFileName = "defaultFileName";
    static constexpr const char* kXbrlCsvFileCount = "xbrlCsvFileCount";
    static constexpr const char* kXbrlType = "xbrlType";
    static constexpr const char* kCheckResult = "checkResult";
    static constexpr const char* kCsvFileName = "csvFileName";
    static constexpr const char* kCsvDistKey = "csvDistKey";
    static constexpr const char* kLoadedNumber = "loadedNumber";
    static constexpr const char* kCorporateName = "corporateName";
    static constexpr const char* kFiscalYearFrom = "fiscalYearFrom";
    static constexpr const char* kFiscalYearTo = "fiscalYearTo";
    static constexpr const char* kGenericCSV = "genericCSV";
    static constexpr const char* kRecordNum = "recordNum";
    static constexpr const char* kCalcResult1 = "calcResult1";
    static constexpr const char* kCalcResult2 = "calcResult2";
    // Arguments of the statutory-report check that the host hands on unread.
    static constexpr const char* kTeishutsuKbn = "teishutsuKbn";
    static constexpr const char* kNenbun = "nenbun";
    static constexpr const char* kNengetsu = "nengetsu";
    static constexpr const char* kKeisanFrom = "keisanFrom";
    static constexpr const char* kKeisanTo = "keisanTo";
    static constexpr const char* kShikibetsuCD = "shikibetsuCD";
    static constexpr const char* kKyoutuuID = "kyoutuuID";
    static constexpr const char* kBundle = "bundle";

    // Separates the file names of "fileName" (a name never holds it: see CLPathTextFromPath).
    static constexpr const char* kFileNameSeparator = "|";
};

#endif
