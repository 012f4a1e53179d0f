// The statutory-report check: one CSV file and ten parameters handed to CLICsvConvKdxHs.
#pragma once

#include <string>

class CLStatutoryReportOperation {
public:
    void hsCsvCheck2(const std::string& uid);
};
