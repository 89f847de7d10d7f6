// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lang/LanguageKeys.h"

#include "core/lang/LStr.h"

#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace zarn {

namespace {

// Builds the plan with one short call per step.
class PlanBuilder {
public:
    // Steps kept in call order. Nothing here removes duplicates: one key can appear in several
    // steps, for example "&Cancel_11" once per dialog and "Noname_8" twice.
    std::vector<KeyStep> steps;

    // A step that only stores the key's text in the text table. It targets no window or control,
    // and every member besides the key and the table flag keeps KeyStep's default.
    void table(std::string key) {
        KeyStep step;
        step.key = std::move(key);
        step.toTable = true;
        steps.push_back(std::move(step));
    }
    // Keys given as prefix + first..last + suffix, e.g. Glava0_0 ... Glava10_0.
    void tableRange(std::string_view prefix, int first, int last) {
        // The range is inclusive at both ends, so ("VGlava", 0, 6) adds the seven keys VGlava0_0
        // to VGlava6_0. If first is greater than last, nothing is added.
        for (int i = first; i <= last; ++i)
            table(std::string(prefix) + std::to_string(i) + "_0");
    }
    // Index and item default to -1. The other helpers below forward to this one. When alsoTable is
    // set, the same key also feeds the text table, so a single step serves both uses.
    void ui(std::string key, TextRole role, std::string window, std::string control, int index = -1,
            int item = -1, bool alsoTable = false) {
        // Aggregate initialisation is positional, so these ten values must follow the order in
        // which KeyStep declares its members. If a member is added or reordered there, the values
        // shift silently. The third value is always true for steps made here, while table,
        // optional and required steps leave it at its default.
        steps.push_back({std::move(key),
                         alsoTable,
                         true,
                         role,
                         std::move(window),
                         std::move(control),
                         index,
                         item,
                         false,
                         {}});
    }
    // With no control given, the control stays an empty string. Calls such as
    // caption("PrintPreview_40", "TPreview") use this form, against the calls that name a control
    // such as "IcoExit".
    void caption(std::string key, std::string window, std::string control = {}) {
        ui(std::move(key), TextRole::Caption, std::move(window), std::move(control));
    }
    void hint(std::string key, std::string window, std::string control) {
        ui(std::move(key), TextRole::Hint, std::move(window), std::move(control));
    }
    // Every menu step is placed on window "TForm1", whatever the menu's name. This holds for
    // "Popup1" and "popTree" below as well. Index picks the top-level entry, and item picks an
    // entry beneath it, or is left at -1 for the top-level entry itself.
    void menu(std::string key, std::string menuName, int index, int item = -1) {
        ui(std::move(key), TextRole::MenuItem, "TForm1", std::move(menuName), index, item);
    }
    // Index is the item's position within the named list control. For example, "TAB_15" is 0 and
    // "semicolon_15" is 1 in ColDelimiter.
    void list(std::string key, std::string window, std::string control, int index) {
        ui(std::move(key), TextRole::ListItem, std::move(window), std::move(control), index);
    }
    // A text-table key that a language file may lack; the text is then `fallback`.
    void optional(std::string key, std::string fallback) {
        // Like table(), but it also marks the step optional and keeps its fallback. ownKeyFallback
        // indexes only these steps, and requiredLanguageKeys leaves them out.
        KeyStep step;
        step.key = std::move(key);
        step.toTable = true;
        step.optional = true;
        step.fallback = std::move(fallback);
        steps.push_back(std::move(step));
    }
    // A key that must be present but whose text is not applied.
    void required(std::string key) {
        // Only the key is set. The step still counts for requiredLanguageKeys, because that
        // function skips only steps marked optional.
        KeyStep step;
        step.key = std::move(key);
        steps.push_back(std::move(step));
    }
};

// The order of these calls is the order of the plan. languageKeyPlan hands it out unchanged, and
// requiredLanguageKeys keeps that order for each key's first appearance.
std::vector<KeyStep> buildPlan() {
    PlanBuilder p;
    // Each key in this list becomes a table-only step, in the listed order.
    for (const char* key : {"ExtensionVEKO_3",   "Noname_8",
                            "CommError_40",      "TerminateComm_40",
                            "AddObject_13",      "AddBlock_13",
                            "AddStrelovod_13",   "AddGip_13",
                            "AddRCD_13",         "DeleteRCD_13",
                            "DeleteObject_13",   "DeleteBlock_13",
                            "AddFuse_13",        "DeleteStrelovod_13",
                            "AddSteber_13",      "AddPovezava_13",
                            "DeleteGIP_13",      "AddOzemljitev_13",
                            "DeleteFuse_13",     "DeleteSteber_13",
                            "DeletePovezava_13", "DeleteOzemljitev_13",
                            "AddObjectIT_13",    "AddCircuit_13",
                            "AddParticular_13",  "DeleteObjectIT_13",
                            "DeleteCircuit_13",  "DeleteParticular_13",
                            "Object_20",         "BLOCK_20",
                            "STRELOVOD_20",      "GIP_20",
                            "FUSE_20",           "RCD_20",
                            "STEBER_20",         "POVEZAVA_20",
                            "OZEMLJITEV_20",     "OBJECTIT_20",
                            "CIRCUIT_20",        "PARTICULAR_20",
                            "NoMeasuresIn_30",   "MeasuresMissing_30",
                            "ViewResults_16",    "ModifyStruct_16"})
        p.table(key);
    // Captions for two controls of the main window, TForm1, placed between the two groups of table
    // keys.
    p.caption("CreateReport_15", "TForm1", "CreateProt");
    p.caption("ViewReport_15", "TForm1", "ViewProt");
    for (const char* key :
         {"Version_20", "SaveResults_30", "Open_30", "FileNotExist_40", "SaveAs_30",
          "AlreadyExists_40", "ReplaceIt_40", "LoseAllData_50", "YouSure_40", "SendStruct_30",
          "Searching_30", "ClearingMem_40", "SendingStruct_30", "OutOfMEM_30", "ReceiveResults_30",
          "ReceivingResults_30", "Receiving_30"})
        p.table(key);
    // Produces VGlava0_0 through VGlava6_0, seven steps.
    p.tableRange("VGlava", 0, 6);
    p.table("of_5");

    // Each pair gives a text key and the TForm1 control whose hint it sets.
    const std::pair<const char*, const char*> mainHints[] = {
        {"HintNew_30", "IcoNew"},           {"HintOpen_30", "IcoOpen"},
        {"HintSave_30", "IcoSave"},         {"HintSendS_30", "IcoSendS"},
        {"HintReceiveR_30", "IcoReceiveR"}, {"HintPrintResults_30", "IcoPrint"}};
    for (const auto& [key, control] : mainHints)
        p.hint(key, "TForm1", control);
    // These are the preview window's hints. Several keys here are reused for TProtocol below with
    // the same control names, which gives separate steps for the same keys.
    const std::pair<const char*, const char*> previewHints[] = {
        {"HintFirstPage_30", "IcoLeftK"},     {"HintPreviousPage_30", "IcoLeft"},
        {"HintNextPage_30", "IcoRight"},      {"HintLastPage_30", "IcoRightK"},
        {"HintZoomIn_30", "IcoZoomIn"},       {"HintZoomOut_30", "IcoZoomOut"},
        {"HintPrintSetup_30", "IcoPrintSet"}, {"HintMargins_30", "IcoMargins"},
        {"HintPrint_30", "IcoPrint"},         {"HintStopPreview_30", "IcoExit"}};
    for (const auto& [key, control] : previewHints)
        p.hint(key, "TPreview", control);
    // The same hint key also serves the graph window's IcoExit control, so "HintStopPreview_30"
    // ends up in three hint steps.
    p.hint("HintStopPreview_30", "TGraphForm", "IcoExit");
    const std::pair<const char*, const char*> protocolHints[] = {
        {"HintFirstPage_30", "IcoLeftK"},    {"HintPreviousPage_30", "IcoLeft"},
        {"HintNextPage_30", "IcoRight"},     {"HintLastPage_30", "IcoRightK"},
        {"HintPrintPreview_30", "IcoPrint"}, {"HintStopPreview_30", "IcoExit"},
        {"HintLoadImage_30", "IcoLoad"}};
    for (const auto& [key, control] : protocolHints)
        p.hint(key, "TProtocol", control);

    // Produces Glava0_0 to Glava10_0 (eleven keys), while the next line starts at 1 and produces
    // GlavaE1_0 to GlavaE10_0 (ten keys).
    p.tableRange("Glava", 0, 10);
    p.tableRange("GlavaE", 1, 10);
    p.tableRange("GlavaS1", 0, 4); // GlavaS10_0 ... GlavaS14_0
    // Produces GlavaS1E1_0, GlavaS1E2_0 and GlavaS1E3_0.
    p.tableRange("GlavaS1E", 1, 3);
    // These three keys fall outside any simple prefix range, so each is added on its own.
    p.table("GlavaS20_0");
    p.table("GlavaS21_0");
    p.table("GlavaS2E1_0");
    // Produces GlavaF0_0 to GlavaF4_0, then GlavaFE1_0 to GlavaFE4_0.
    p.tableRange("GlavaF", 0, 4);
    p.tableRange("GlavaFE", 1, 4);
    // "Noname_8" already appears in the first table list. requiredLanguageKeys counts it once, at
    // its first position.
    for (const char* key : {"LoadImage_30", "ImageFiles_13", "LoadLogo_30", "Wait_25", "Noname_8"})
        p.table(key);

    // The position of each key in this array becomes its top-level menu index, from 0 for
    // "&File_30" to 4 for "&Help_30".
    const char* topMenus[] = {"&File_30", "&Instrument_30", "&Configuration_30",
                              "&PrintoutHeading_30", "&Help_30"};
    // The bound 5 is written out and must match the length of topMenus.
    for (int i = 0; i < 5; ++i)
        p.menu(topMenus[i], "MainMenu1", i);
    // Each tuple holds the key, the top-level menu index and the item index inside that menu. For
    // example, "&Export_30" is item 5 under menu 0, and "&About_30" is item 4 under menu 4.
    const std::tuple<const char*, int, int> items[] = {{"&New_30", 0, 0},
                                                       {"&Open_30", 0, 1},
                                                       {"&Save_30", 0, 2},
                                                       {"&SaveAs_30", 0, 3},
                                                       {"&Export_30", 0, 5},
                                                       {"&PrintPreview_30", 0, 7},
                                                       {"&Exit_30", 0, 9},
                                                       {"&SendStructure_30", 1, 0},
                                                       {"&ReceiveResults_30", 1, 2},
                                                       {"&InstrumentsData_30", 1, 4},
                                                       {"&COMPort_30", 2, 0},
                                                       {"&SelectLanguage_30", 2, 1},
                                                       {"&SetDefaultNames_30", 2, 3},
                                                       {"CalcLength_30", 2, 5},
                                                       {"&OperatorTestSite_30", 3, 0},
                                                       {"&Comments_30", 3, 1},
                                                       {"&Contents_30", 4, 0},
                                                       {"&About_30", 4, 4}};
    // Structured bindings take the three tuple elements in order, and they are passed on as
    // menu(key, "MainMenu1", top, item).
    for (const auto& [key, top, item] : items)
        p.menu(key, "MainMenu1", top, item);

    // With no control named, this step sets the TPreview window's own caption, not a control's.
    p.caption("PrintPreview_40", "TPreview");
    p.caption("Stop_11", "TPreview", "IcoExit");
    // The graph window's stop button shows only its picture: its caption is cleared.
    p.required("Stop_11");
    // From here on, each dialog's caption comes first, followed by its controls' captions. Keys
    // such as "&OK_11" and "&Cancel_11" repeat once per window.
    p.caption("Margins_20", "TMargins");
    p.caption("Left_7", "TMargins", "LeftLab");
    p.caption("Right_7", "TMargins", "RightLab");
    p.caption("Top_7", "TMargins", "TopLab");
    p.caption("Bottom_7", "TMargins", "BottomLab");
    p.caption("&Cancel_11", "TMargins", "CancelBtn");
    p.caption("&Save_11", "TMargins", "SaveBtn");
    p.caption("&Cancel_11", "TGaugeDlg", "CancelBtn");
    p.caption("SelectLanguage_25", "TSelectLanguage");
    p.caption("Language_25", "TSelectLanguage", "LangGroup");
    p.caption("&OK_11", "TSelectLanguage", "OKBtn");
    p.caption("&Cancel_11", "TSelectLanguage", "CancelBtn");
    p.caption("Protocol_30", "TProtocol");
    p.caption("Stop_11", "TProtocol", "IcoExit");
    p.caption("OperatorTestSite_40", "TPersonalData");
    p.caption("Operator_30", "TPersonalData", "Operater");
    p.caption("TestSite_30", "TPersonalData", "PanelSite");
    p.caption("&OK_11", "TPersonalData", "OKBtn");
    p.caption("&Cancel_11", "TPersonalData", "CancelBtn");
    // These two steps use the WindowText role instead of Caption, on controls of TPersonalData.
    p.ui("Text_11", TextRole::WindowText, "TPersonalData", "Text");
    p.ui("Picture_11", TextRole::WindowText, "TPersonalData", "Picture");
    p.caption("Load_11", "TPersonalData", "LoadBtn");
    p.caption("Footer_30", "TPersonalData", "FooterLab");
    p.caption("About_30", "TAboutBox");
    p.caption("&OK_11", "TAboutBox", "OKBtn");
    // The About box shows fixed lines for maker, web and e-mail address.
    p.required("CopyRight_20");
    p.required("Internet_30");
    p.required("Email_30");
    // "Length_11" is used twice in TSkupniLEN, once as the window caption and once for the control
    // labB0.
    p.caption("Length_11", "TSkupniLEN");
    p.caption("Autotests_11", "TSkupniLEN", "labA0");
    p.caption("Length_11", "TSkupniLEN", "labB0");
    // This key is table-only, among the surrounding UI steps.
    p.table("NoResult_20");
    p.caption("ConfigureCOMPort_30", "TConfigureCOM");
    p.caption("COMPort_20", "TConfigureCOM", "COMPortGrp");
    p.caption("BaudRAte_20", "TConfigureCOM", "BaudRateGrp");
    p.caption("&Cancel_11", "TConfigureCOM", "Cancel2Btn");
    p.caption("SearchConfig_25", "TConfigureCOM", "SearchLab");
    p.caption("Wait_25", "TConfigureCOM", "WaitLab");
    p.caption("&Cancel_11", "TConfigureCOM", "CancelBtn");
    p.caption("&OK_11", "TConfigureCOM", "OKBtn");
    p.caption("&AutoFind_11", "TConfigureCOM", "FindBtn");
    // The thirteen dialog button keys, in the order whose position becomes each step's index.
    const char* buttons[] = {"&Yes_11",   "&No_11",     "&OK_11",    "&Cancel_11",  "&Abort_11",
                             "&Retry_11", "&Ignore_11", "&All_11",   "&NoToAll_11", "&YesToAll_11",
                             "&Help_11",  "&Close_11",  "&Custom_11"};
    // The bound 13 must match the length of buttons. No control is named, and the index alone
    // tells the buttons apart.
    for (int i = 0; i < 13; ++i)
        p.ui(buttons[i], TextRole::DialogButton, "MessageDialog", {}, i);
    // The five dialog title keys, indexed by their position, in the same way as the buttons.
    const char* titles[] = {"Warning_30", "Error_30", "Information_30", "Confirmation_30",
                            "Custom_30"};
    // The last argument sets alsoTable only for "Error_30". That title is also stored in the text
    // table, and the other four titles feed their dialog titles only.
    for (int i = 0; i < 5; ++i)
        p.ui(titles[i], TextRole::DialogTitle, "MessageDialog", {}, i, -1,
             std::string_view(titles[i]) == "Error_30");
    p.caption("ExportFormat_30", "TExportDlg");
    p.caption("Delimiter_25", "TExportDlg", "ColDelimiter");
    p.caption("EOLSign_25", "TExportDlg", "RowDelimiter");
    // The list indices follow item positions: ColDelimiter has 0 and 1, and RowDelimiter has 0, 1
    // and 2.
    p.list("TAB_15", "TExportDlg", "ColDelimiter", 0);
    p.list("semicolon_15", "TExportDlg", "ColDelimiter", 1);
    p.list("CRLF_15", "TExportDlg", "RowDelimiter", 0);
    p.list("CR_15", "TExportDlg", "RowDelimiter", 1);
    p.list("LF_15", "TExportDlg", "RowDelimiter", 2);
    p.caption("&OK_11", "TExportDlg", "OKbtn");
    p.caption("&Cancel_11", "TExportDlg", "Cancelbtn");
    p.table("ExportTo_40");
    p.table("TextFiles_12");
    p.caption("InstrumentsData_30", "TInstrumentData");
    p.caption("Instrument_25", "TInstrumentData", "LabInstr");
    p.caption("SerialNumber_25", "TInstrumentData", "LabNum");
    p.caption("FirmData_25", "TInstrumentData", "LabFirm");
    p.caption("UserData_25", "TInstrumentData", "LabUser");
    p.caption("&OK_11", "TInstrumentData", "OKbtn");
    p.caption("&ReceiveData_15", "TInstrumentData", "ReceiveBtn");
    // Popup menu items still go through menu(), so the window recorded is "TForm1". The indices 0,
    // 2, 4 and 5 are positions inside "Popup1".
    p.menu("&Copy_30", "Popup1", 0);
    p.menu("&Paste_30", "Popup1", 2);
    p.menu("&InsertRow_30", "Popup1", 4);
    p.menu("&DeleteRow_30", "Popup1", 5);
    // "CalcLength_30" also appears as MainMenu1 item 5 of menu 2. Here it becomes a second menu
    // step for "popTree".
    p.menu("CalcLength_30", "popTree", 0);
    // "&DeleteRow_30" is also kept in the text table, in addition to the Popup1 menu step above.
    p.table("&DeleteRow_30");
    p.caption("Comments_30", "TCommentBox");
    // "Comments_30" captions both the TCommentBox window and its checkComments control.
    p.caption("Comments_30", "TCommentBox", "checkComments");
    p.caption("AutotestComments", "TCommentBox", "checkSComm");
    p.caption("PageNumbers", "TCommentBox", "checkPageNum");
    p.caption("&OK_11", "TCommentBox", "OkBtn");
    p.caption("&Cancel_11", "TCommentBox", "CancelBtn");
    p.caption("Measurements_30", "TForm1", "MeasureLab");
    p.caption("DefaultNames_30", "TDefaultNames");
    p.caption("&OK_11", "TDefaultNames", "OkBtn");
    p.caption("&Cancel_11", "TDefaultNames", "CancelBtn");
    p.caption("&Default_11", "TDefaultNames", "DefaultBtn");
    p.caption("SelectPages_25", "TSelectPages");
    p.caption("PagesToPrint_30", "TSelectPages", "PagesLab");
    p.caption("&Print_11", "TSelectPages", "PrnBtn");
    p.caption("&Cancel_11", "TSelectPages", "CancelBtn");
    // The caption of ReportDetail is set first, and the next three steps fill its items 0 to 2.
    p.caption("DetailReport_30", "TForm1", "ReportDetail");
    p.list("Full_15", "TForm1", "ReportDetail", 0);
    p.list("Medium_15", "TForm1", "ReportDetail", 1);
    p.list("Low_15", "TForm1", "ReportDetail", 2);
    // Indices 12 and 13 place these texts at those positions in the preview's Zoom list.
    p.list("PageWidth_12", "TPreview", "Zoom", 12);
    p.list("WholePage_12", "TPreview", "Zoom", 13);
    // The print preview's own texts: Save as PDF and the typed zoom.
    p.optional("SaveAsPdf_30", "Save as PDF...");
    p.optional("HintSaveAsPdf_30", "Save the pages as a PDF file");
    p.optional("SaveAsPdfTitle_30", "Save as PDF");
    p.optional("PdfFiles_13", "PDF files");
    // ownKeyFallback returns the fallback exactly as written here, so the %1 and %2 markers reach
    // the caller unchanged.
    p.optional("ZoomRange_40", "Type a zoom from %1 to %2 percent.");
    p.optional("PagesRange_40", "Nothing was printed: choose pages from 1 to %1.");
    // Printing the inspection protocol (the protocol window's commands), optional too.
    p.optional("&ProtPrint_30", "&Print Protocol...");
    p.optional("&ProtPreview_30", "Pre&view");
    p.optional("&ProtSavePdf_30", "&Save Protocol as PDF...");
    p.optional("&ProtPrintReport_30", "Print &Inspection Report");
    p.optional("ProtNoPages_40", "The protocol has no pages to print.");
    // The printed protocol: the tables' titles, the findings switch of the preview, and the
    // printer a print goes to.
    p.optional("ProtPrnSchedule_30", "Schedule of test results");
    p.optional("ProtPrnRcd_30", "RCD tests");
    p.optional("ProtPrnJoints_30", "Joints and earth electrodes");
    p.optional("ProtPrnEarth_30", "Earth resistance of the object");
    // Optional keys in these groups use the same naming suffixes as the required ones, but none of
    // them is listed by requiredLanguageKeys.
    p.optional("ProtPrnContinued_20", "(continued)");
    // Above a board's results in the inspection report, on every page (%1 the board).
    p.optional("ProtPrnBoard_30", "Board: %1");
    p.optional("ProtPrnFindings_30", "Print the &findings");
    p.optional("HintProtPrnFindings_40",
               "Marks the checks' findings in the tables and lists them after each board");
    p.optional("NoDefaultPrinter_40",
               "No printer is set as the default. Choose the printer to print on.");
    p.optional("PrintOn_30", "Printer: %1");
    // The preview's printer set-up dialog.
    p.optional("PrinterSetup_30", "Printer set-up");
    p.optional("Printer_20", "&Printer:");
    p.optional("Paper_20", "P&aper:");
    p.optional("Orientation_20", "Orientation");
    p.optional("Portrait_15", "Po&rtrait");
    p.optional("Landscape_15", "&Landscape");
    // Help > Contents when the guide cannot be shown.
    p.optional("NoHelpFile_40", "No help file is named for this language.");
    p.optional("HelpFileMissing_40", "The help file is missing:");
    // Below a numbered message of an instrument command when the line went dead.
    p.optional("LineLost_40", "The line to the instrument was lost: the adapter was unplugged "
                              "or the instrument switched off.");
    // The trace of the serial line for support (Configuration › COM Port).
    p.optional("TraceTo_30", "&Trace the line to a file:");
    p.optional("TraceBrowse_11", "&Browse...");
    p.optional("TraceTitle_30", "Trace file");
    p.optional("TraceFiles_13", "Trace files");
    p.optional("TraceNotWritten_40", "The trace of the line cannot be written:");
    p.optional("TraceIsThePort_40",
               "it is the serial port, and the trace would be sent to the instrument:");
    // Comparing two inspections, beyond the keys every language file holds: an older file
    // without them still loads and shows these English texts.
    p.optional("&CompareWith_30", "Compare &with...");
    p.optional("&EndComparison_30", "En&d Comparison");
    p.optional("&PrintComparison_30", "Print Compar&ison...");
    p.optional("CompareWith_40", "Compare with");
    p.optional("CmpComparison_40", "Comparison of inspections");
    p.optional("CmpComparedWith_30", "Compared with");
    p.optional("CmpSummary_20", "Summary");
    p.optional("CmpEarlierValue_30", "Earlier value");
    p.optional("CmpNothingEarlier_30", "No earlier result: this result is new.");
    p.optional("CmpNoResults_40", "The file holds no results that can be compared.");
    p.optional("CmpNotWhole_40",
               "The earlier file was not read whole: what it lacks shows as new.");
    p.optional("CmpStatus_20", "Status");
    p.optional("CmpPlace_20", "Place");
    p.optional("CmpEarlier_20", "Earlier");
    p.optional("CmpLater_20", "Now");
    p.optional("CmpUnchanged_20", "unchanged");
    p.optional("CmpChanged_20", "changed");
    p.optional("CmpNew_20", "new");
    p.optional("CmpGone_20", "gone");
    p.optional("CmpNewFailure_20", "new failure");
    p.optional("CmpFixed_20", "failure fixed");
    p.optional("CmpStillFailing_20", "still failing");
    // A re-inspection: Instrument › Receive into This Inspection…, optional in the same way.
    p.optional("&ReceiveInto_30", "Receive &into This Inspection...");
    // The one undo history: the Edit menu of the main window and of the protocol window.
    p.optional("&Edit_20", "&Edit");
    p.optional("&Undo_20", "&Undo");
    p.optional("&Redo_20", "&Redo");
    // The inspection archive (File › Archive…), optional in the same way.
    p.optional("&Archive_30", "Ar&chive...");
    p.optional("&CompareWithArchive_30", "Compare with Arc&hived Inspection...");
    p.optional("ArcCaption_30", "Inspection archive");
    p.optional("ArcLocation_30", "Archive:");
    p.optional("ArcSite_20", "&Site:");
    p.optional("ArcOperator_20", "O&perator:");
    p.optional("ArcText_20", "&Text:");
    p.optional("ArcFrom_20", "&From:");
    p.optional("ArcUntil_20", "&Until:");
    // This fallback is the literal text "YYYY-MM-DD", which is shown as the date form of the
    // archive's date fields.
    p.optional("ArcDateForm_20", "YYYY-MM-DD");
    p.optional("ArcSearch_20", "Searc&h");
    p.optional("ArcDate_20", "Date");
    p.optional("ArcSiteCol_20", "Site");
    p.optional("ArcOperatorCol_20", "Operator");
    p.optional("ArcFile_20", "File");
    p.optional("ArcResults_20", "Results");
    p.optional("ArcFailed_20", "Failed");
    p.optional("ArcFound_30", "Inspections found:");
    p.optional("ArcOpen_20", "&Open");
    p.optional("ArcCompare_20", "&Compare");
    p.optional("ArcAdd_30", "&Add this document");
    p.optional("ArcClose_20", "C&lose");
    p.optional("ArcAdding_30", "Adding to the archive");
    p.optional("ArcUpgrading_30", "Bringing the archive up to date");
    p.optional("ArcReading_30", "Reading the archive...");
    p.optional("ArcNotOpened_30", "The archive was not brought up to date; Search tries again.");
    p.optional("ArcCannotUse_40", "The archive cannot be used:");
    p.optional("ArcNotDate_40", "This is not a date (YYYY-MM-DD or YYYY-MM-DD HH:MM):");
    p.optional("ArcGone_40", "The archive no longer holds this inspection.");
    p.optional("ArcNothing_40", "The document holds no results to archive.");
    p.optional("ArcNotWhole_40", "The document cannot be archived whole:");
    p.optional("ArcAdded_40", "The document was added to the archive.");
    p.optional("ArcAddedDespiteCancel_40",
               "Cancel came too late: the document was added to the archive.");
    p.optional("ArcPresent_40",
               "The archive holds this inspection already; it was not added again.");
    p.optional("ArcDue_20", "&Due for re-test before:");
    p.optional("ArcNextTest_20", "Next test");
    p.optional("ArcNoDate_20", "(not a date)");
    p.optional("ArcDueFound_30", "Sites due for re-test:");
    p.optional("ArcUnreadable_30", "next test not a date:");
    p.optional("ArcDueNotDate_40", "This is not a date (2027-03-01, 1.3.2027 or 1. 3. 2027):");
    // Saving over a file the user may not write asks first, as editors do.
    p.optional("WriteProtected_40", "is write-protected.");
    // The inspection protocol window (File › Inspection Protocol…), optional in the same way.
    p.optional("&InspectionProtocol_30", "Inspec&tion Protocol...");
    p.optional("ProtCaption_30", "Inspection protocol");
    p.optional("&ProtMenu_20", "&Protocol");
    p.optional("&ProtAddPage_30", "&Add Page");
    p.optional("&ProtKind1_30", "&Object page");
    p.optional("&ProtKind2_30", "&Block page");
    p.optional("&ProtKind3_30", "&Lightning-rod page");
    p.optional("&ProtKind4_30", "&Floor plan");
    p.optional("&ProtKind5_30", "Block &measurements");
    p.optional("&ProtKind6_30", "Lightning-rod m&easurements");
    p.optional("&ProtRemovePage_30", "&Remove Page");
    p.optional("&ProtMoveUp_30", "Move &Up");
    p.optional("&ProtMoveDown_30", "Move &Down");
    p.optional("&ProtFill_30", "&Fill from Results");
    p.optional("&ProtFindings_30", "Fi&ndings...");
    p.optional("&ProtClose_20", "&Close");
    p.optional("ProtObjectName_20", "O&bject:");
    p.optional("ProtBlockName_20", "B&lock:");
    p.optional("ProtRemoveAsk_40", "Remove this page of the protocol?");
    p.optional("&ProtChoosePicture_30", "&Choose Picture...");
    p.optional("ProtNoPicture_30", "No picture");
    p.optional("ProtNotPicture_40", "This file is no PNG or JPEG picture that can be read:");
    // Fill from Results: the report; the checks' findings (%1.. the places).
    p.optional("ProtChkCircuit_20", "Circuit %1");
    p.optional("ProtChkJoint_20", "Joint %1");
    p.optional("ProtChkRcdNo_20", "RCD of No. %1");
    p.optional("ProtChkNoRiso_40", "%1: not measured (no insulation resistance)");
    p.optional("ProtChkNoLoop_40", "%1: not measured (neither continuity nor loop impedance)");
    p.optional("ProtChkRisoLow_40", "%1: Riso %2 M\xCE\xA9 is below %3 M\xCE\xA9");
    p.optional("ProtChkRisoLowAt_40",
               "%1: Riso %2 M\xCE\xA9 is below %3 M\xCE\xA9, the limit at a test voltage of %4 V");
    p.optional("ProtChkFuseType_40",
               "%1: the loop impedance is not evaluated for fuse type %2 (only B, C and D are)");
    p.optional("ProtChkFuseMissing_40",
               "%1: the loop impedance is not evaluated: fuse type or In missing");
    p.optional("ProtChkZloop_40",
               "%1: Zloop %2 \xCE\xA9 is above the limit %3 \xCE\xA9 for type %4");
    p.optional("ProtChkRcdSlow_40", "%1: t\xCE\x94 %2 ms is above %3 ms");
    // A circuit's trip time in the schedule (%2) and in the RCD table (%3).
    p.optional("ProtChkRcdDiffer_40",
               "%1: t\xCE\x94 %2 in the schedule is not t\xCE\x94 %3 in the RCD table");
    p.optional("ProtChkRcdSlowDelayed_40",
               "%1: t\xCE\x94 %2 ms is above %3 ms for a delayed RCD (type %4)");
    // Unreadable: %2 the quantity, %3 the cell's text. EitherSide: %2 the quantity, %3 the
    // value with its sign, %4 its unit, %5 the limit.
    p.optional("ProtChkUnreadable_40", "%1: %2 \"%3\" is no value the checks can read");
    p.optional("ProtChkEitherSide_40",
               "%1: %2 %3 %4 is not evaluated: it may lie on either side of the limit %5 %4");
    // The fallback carries four markers. Like every other fallback, it is returned verbatim.
    p.optional("ProtChkBadSetting_40", "ZARN.INI [%1] %2=%3 cannot be read; %4 is used.");
    p.optional("ProtChkFailed_40", "%1: the instrument marked %2 as failed");
    // A reading above the measuring range where higher is worse (%2 the quantity); the
    // instrument's FAIL written in a cell; In in another unit; a fuse type whose rating (%2)
    // is not In (%3).
    p.optional("ProtChkOverRange_40", "%1: %2 above the measuring range");
    p.optional("ProtChkRcdNoTrip_40", "%1: the RCD did not trip within the test time");
    p.optional("ProtChkFailText_40", "%1: %2 marked as failed (FAIL)");
    p.optional("ProtChkInUnit_40", "%1: the loop impedance is not evaluated: In must be in A");
    p.optional("ProtChkFuseRating_40",
               "%1: the loop impedance is not evaluated: the fuse type names %2 A, In says %3 A");
    // An object page's number of switch blocks (%1, as written) against the results' (%2).
    p.optional("ProtChkBlockCount_40",
               "Number of switch blocks: %1 is written, the results hold %2");
    // A circuit's history: %1 the circuit, %2 the column, %4 its unit. Drift: %3 the values,
    // %5 their dates, %6 the limit, %7 the date the fit reaches it, %8 the next test. Step: %3
    // and %5 the value before and its date, %6 and %7 the latest, %8 the factor.
    p.optional("TrendDrift_40", "Trend: %1: %2 %3 %4 (%5) reaches the limit %6 %4 on %7, "
                                "before the next test on %8");
    // A drift whose circuit's latest inspection gives no next test: %8 the date the site's usual
    // interval gives.
    p.optional("TrendDriftAssumed_40",
               "Trend: %1: %2 %3 %4 (%5) reaches the limit %6 %4 on %7, before the next test "
               "assumed on %8 (no next test date given: the site's usual interval)");
    p.optional("TrendStep_40",
               "Trend: %1: %2 went from %3 %4 (%5) to %6 %4 (%7), %8 times the value before");
    // The archive window's History: its window, the charts' titles, the printed page (%1 the
    // board; the warnings' count; the board's pages its warnings run on to) and its switch in
    // the preview.
    p.optional("&History_30", "H&istory...");
    p.optional("HistCaption_30", "Circuit history");
    p.optional("HistSite_20", "&Site:");
    p.optional("HistCircuits_20", "&Circuits:");
    p.optional("HistWarnings_20", "&Warnings:");
    p.optional("HistNoWarnings_30",
               "No warnings: no circuit drifts towards its limit or changed by a step.");
    p.optional("HistNoValues_40", "The archive holds no measured values of this site's circuits.");
    p.optional("HistLoading_30", "Loading the history...");
    p.optional("HistTooMany_40",
               "This site has too many circuits to draw at once: tick the circuits to show.");
    p.optional("HistExport_30", "&Export Chart...");
    p.optional("HistExportTitle_30", "Export the chart");
    p.optional("HistExportFilter_30", "Pictures (PNG, SVG, PDF)");
    p.optional("HistCannotWrite_40", "The chart cannot be written:");
    p.optional("HistRiso_30", "Insulation resistance");
    p.optional("HistRLow_30", "Continuity");
    p.optional("HistZloop_30", "Loop impedance");
    p.optional("HistIpsc_30", "Prospective short-circuit current");
    p.optional("HistRcdTime_30", "RCD trip time");
    p.optional("HistPrnTitle_30", "History of the circuits: %1");
    p.optional("HistPrnWarnings_30", "Warnings: %1");
    p.optional("HistPrnContinued_30", "History of the circuits: %1 (continued)");
    p.optional("ProtPrnHistory_30", "Print the &history");
    p.optional(
        "HintProtPrnHistory_40",
        "Adds a page per board with its circuits' history from the archive and the trend warnings");
    p.optional("HistNotRead_40", "The report is printed without the history of the circuits: "
                                 "the archive cannot be read.");
    // What a fill replaced and which places are gone (%1 the place "board / circuit"); the
    // mark of a gone place's row; the decimal separator of the filled cells.
    p.optional("ProtReplaced_40", "The fill replaced %1 measured value(s) with the results:");
    p.optional("ProtReplacedLine_40", "%1, %2: %3 \xE2\x86\x92 %4");
    p.optional("ProtGone_40", "%1: no longer measured; its row stays, marked");
    p.optional("ProtGoneMark_20", "(no longer measured)");
    // The fallback separator is a single ".".
    p.optional("ProtDecimalSeparator_3", ".");
    p.optional("ProtFilled_40",
               "Filled from the results: %1 pages made, %2 rows added, %3 cells filled.");
    p.optional("ProtFindingsCount_30", "Findings of the checks: %1");
    p.optional("ProtFindingsNone_30", "The checks found nothing.");
    p.optional("ProtFindingsAdvice_40", "Checks are advice: nothing is changed or refused because "
                                        "of them. A double click shows the cell.");
    p.optional("ProtFindingsPage_20", "Page");
    p.optional("ProtFindingsMessage_20", "Finding");
    // The marker of a trend warning among the findings; the history that could not be read.
    p.optional("ProtFindingsTrend_20", "trend");
    p.optional("ProtTrendsNotRead_40",
               "The trends of the circuits are left out: the archive cannot be read.");
    p.optional("ProtFilling_30", "Filling the protocol");
    // A value a fill wrote before that no result gives now (%1 the place, %2 the column, %3 the
    // value); the sign of a measured value typed by hand in the printed schedule, its legend,
    // and the tool tip of such a cell in the protocol window.
    p.optional("ProtEmptiedLine_40", "%1, %2: %3 emptied: no result");
    // The legend's fallback on the next line starts with the same "*". Each is a separate key, so
    // a translation has to keep the sign and the legend in step itself.
    p.optional("ProtTypedSign_3", "*");
    p.optional("ProtTypedLegend_40", "* entered by hand, not from this inspection's results");
    p.optional("ProtTypedTip_40", "Entered by hand: not from this inspection's results");
    p.optional("ProtGoneCaption_40", "No longer measured (not checked):");
    // What a reception into this inspection made of each object page's dates (zarnctl receive
    // --into prints the English): %1 the page, %2 and %3 what became of the test date and of
    // the next test, each told by one of the texts below (%1 the date's name, %2 the date
    // before, %3 after).
    p.optional("RecvDatesPage_40", "page %1: %2, %3");
    p.optional("RecvTestDate_20", "test date");
    p.optional("RecvNextTest_20", "next test");
    p.optional("RecvDateMoved_40", "%1 %2 -> %3");
    p.optional("RecvDateEmpty_40", "%1 empty, left as it was");
    p.optional("RecvDateNotADate_40", "%1 \"%2\" is no date, left as it was");
    p.optional("RecvDateNoInterval_40", "%1 %2 left as it was (no test date gives the interval)");
    // The steps collected in call order make up the whole plan.
    return p.steps;
}

} // namespace

// Because the vector is a function-local static, it is built once, on the first call. C++ makes
// that first initialisation happen once even when several threads call. Later calls return the
// same vector, which lives until the program ends.
const std::vector<KeyStep>& languageKeyPlan() {
    // ownKeyFallback keeps pointers into this vector's elements. They stay valid only because the
    // vector is const and never rebuilt.
    static const std::vector<KeyStep> plan = buildPlan();
    return plan;
}

// Returns the fallback of an optional step with this key. For any other key, including keys that
// have only table or UI steps, it returns a static empty string.
const std::string& ownKeyFallback(std::string_view key) {
    // The empty string returned for keys without a fallback. It is static so that the returned
    // reference outlives the call.
    static const std::string none;
    // Looked up for every text the table keeps: an index instead of a scan of the plan.
    static const std::map<std::string, const std::string*, std::less<>> fallbacks = [] {
        // The map is built once, on the first call, from the plan as it stands.
        std::map<std::string, const std::string*, std::less<>> out;
        // Only optional steps enter the map. emplace leaves an existing entry in place, so if the
        // same key were given as optional twice, the first fallback would win.
        for (const auto& step : languageKeyPlan())
            if (step.optional)
                out.emplace(step.key, &step.fallback);
        return out;
    }();
    // The std::less<> comparator makes the map transparent, so find accepts the string_view
    // without building a std::string. For example, "CmpNew_20" finds "new", while "Version_20"
    // finds nothing.
    const auto it = fallbacks.find(key);
    // The result refers either to a fallback string inside the static plan or to the static empty
    // string, so it never dangles.
    return it == fallbacks.end() ? none : *it->second;
}

// The reference returned points either into texts or into static storage. It is valid only while
// texts lives, if it came from there.
const std::string& ownKeyText(const TLStr& texts, std::string_view key) {
    // TLStr::text supplies the language file's entry for the key.
    const std::string& text = texts.text(key);
    // An empty text, for whatever reason, gives way to the fallback. A key that has no optional
    // step still yields an empty string, so a required key with an empty entry stays empty.
    return text.empty() ? ownKeyFallback(key) : text;
}

// A fixed list of keys that requiredLanguageKeys adds after the plan's keys. Some of them, such as
// "Version_20", "Noname_8" and "ExtensionVEKO_3", also occur in the plan.
const std::vector<std::string>& editionKeys() {
    // The list is built once and shared, in the order given here.
    static const std::vector<std::string> keys = {
        "HelpFileMini_12", "ExtensionMini_3",  "MainCaptionMini_20",
        "StructFiles_13",  "InstrNameMini_20", "Version_20",
        "Noname_8",        "ExtensionVEKO_3",  "ExtensionINSTAL_3"};
    return keys;
}

// The non-optional keys of the plan come first, in order of first appearance, followed by the
// edition keys not already seen, each listed once.
const std::vector<std::string>& requiredLanguageKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        // The set only records which keys have been seen, while out keeps their order. For
        // example, "Noname_8" is listed once, at its first plan position, and the edition list's
        // "Version_20" is skipped.
        std::set<std::string> seen;
        // Table, UI and required steps all qualify, because only optional is tested. A key that
        // has both an optional step and a non-optional step would still be listed.
        for (const auto& step : languageKeyPlan()) {
            if (!step.optional && seen.insert(step.key).second)
                out.push_back(step.key);
        }
        // Edition keys share the same seen set, so a key already taken from the plan is not added
        // a second time.
        for (const auto& key : editionKeys()) {
            if (seen.insert(key).second)
                out.push_back(key);
        }
        // The result is stored in a static, so the list is computed once.
        return out;
    }();
    return keys;
}

// Lists keys named prefix, number, then "_0". They are built here and are not part of the plan, so
// requiredLanguageKeys and ownKeyFallback do not see them.
const std::vector<std::string>& protocolTextKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        // This works like PlanBuilder::tableRange, inclusive at both ends, but it appends plain
        // key strings to out.
        auto range = [&out](std::string_view prefix, int first, int last) {
            for (int i = first; i <= last; ++i)
                out.push_back(std::string(prefix) + std::to_string(i) + "_0");
        };
        // Produces OO_Lab1_0 to OO_Lab21_0. Together, the seven ranges give 21 + 9 + 29 + 33 + 9 +
        // 6 + 2 = 109 keys.
        range("OO_Lab", 1, 21);
        range("BB_Lab", 1, 9);
        range("BB_CBox", 1, 29);
        range("SS_Lab", 1, 33);
        // SS_CBox comes in two runs, 1 to 9 and then 19 to 24. The numbers 10 to 18 are not
        // generated.
        range("SS_CBox", 1, 9);
        range("SS_CBox", 19, 24);
        range("TT_Lab", 1, 2);
        return out;
    }();
    return keys;
}

// Each entry pairs a label control of the default-names dialog with a text key from the plan's
// table steps.
const std::vector<DefaultNameLabel>& defaultNameLabels() {
    // "POVEZAVA_20" serves both labConnection1 and labConnection2, so one text fills two labels.
    static const std::vector<DefaultNameLabel> labels = {{"labObject", "Object_20"},
                                                         {"labBlock", "BLOCK_20"},
                                                         {"labFuse", "FUSE_20"},
                                                         {"labRCD", "RCD_20"},
                                                         {"labLightRod", "STRELOVOD_20"},
                                                         {"labElectrode", "STEBER_20"},
                                                         {"labConnection1", "POVEZAVA_20"},
                                                         {"labMPE", "GIP_20"},
                                                         {"labConnection2", "POVEZAVA_20"},
                                                         {"labEarthing", "OZEMLJITEV_20"}};
    return labels;
}

} // namespace zarn
