// quarvel-check forms: what the resource bundle holds for the detail checks.
#pragma once

#include <string>
#include <vector>

// One (report id, version) pair that the library accepts.
struct QuarvelCheckForm {
    std::string strReportId;
    std::string strVersion;
    std::string strCommand;  // the quarvel-check command that checks it: detail, detail2, appended
    std::string strName;     // the form's Japanese name, empty when not known
    bool bDefinition;        // a definition file for the pair is in the bundle (or user folder)
    std::string strFiscalYears;  // fiscal years it is for, by their end ("from 2024-03"), or ""
    std::string strSource = {};  // "shipped", "user" (a user folder's), or empty without one
    std::string strPath = {};    // the definition file used
};

// Every pair of the library's report id and version tables, each once: breakdown statements by
// report id, then return schedules by report id in table order; versions ascending. `bundlePath` is
// the resource bundle's folder; an empty path finds no definition.
std::vector<QuarvelCheckForm> ListQuarvelForms(const std::string& bundlePath);

// Prints the list for people (a table, in Japanese or English) or as one JSON array (the same in
// either). Returns the exit status 0.
int PrintQuarvelForms(const std::vector<QuarvelCheckForm>& forms, bool json, bool japanese = false);
