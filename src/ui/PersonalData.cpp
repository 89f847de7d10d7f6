// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PersonalData.h"

#include "core/base/UserInteraction.h"
#include "core/document/Document.h"
#include "core/lang/LStr.h"
#include "core/structfile/StructFile.h"
#include "print/DisplayText.h"
#include "ui/EditCommands.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <cmath>

namespace zarn {

namespace {

// Runs the operator and test-site dialog over the document's printout heading. The constructor
// lays out two group boxes at fixed pixel positions. The text panel, with its three operator
// edits, and the picture panel, with the logo and its Load button, share one rectangle, and
// updateView shows only one of them according to mode_ (1 means picture). showEvent copies the
// heading's texts, logo path and logo mode into the edits and working fields at every showing, so
// what a cancelled session typed is dropped. OKBtnClick builds a changed copy of the heading and
// pushes it as an undo command only when it differs; otherwise it saves the unchanged heading to
// the settings.
QFont editFont(int pixels) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(pixels);
    return f;
}

// The edit's height is its font's pixel size plus 10, so a 16-pixel edit is 26 pixels high; the y
// positions below leave room for it, e.g. Operator1 at y 2 ends at 28 and Operator2 starts at 34.
QLineEdit* makeEdit(QWidget* parent, const char* name, int x, int y, int w, int pixels) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setFont(editFont(pixels));
    e->setGeometry(x, y, w, pixels + 10);
    return e;
}

// Geometry of the operator group: the text and the picture panel share one place.
constexpr int PanelWidth = 340;
constexpr int PanelHeight = 96;
// The logo's inset from the picture panel's corner; loadLogo subtracts it on both sides, so the
// logo gets 96 − 16 = 80 pixels of height.
constexpr int ImageOffset = 8;
// Left edge of the Load button; loadLogo lets the logo reach no further than this minus twice the
// inset: 262 − 16 = 246 pixels.
constexpr int LoadLeft = 262;

} // namespace

QSize fitLogo(QSize natural, int availableHeight, int availableWidth) {
    // An empty size is returned as it is, which also keeps the height division below from dividing
    // by zero.
    if (natural.isEmpty())
        return natural;
    double w = natural.width();
    double h = natural.height();
    // Dividing by h / availableHeight makes the height exactly the available height, enlarging or
    // shrinking alike. For 600×100 into height 80: factor 1.25 gives 480×80.
    if (h != availableHeight && availableHeight > 0) {
        const double factor = h / availableHeight;
        w = std::round(w / factor);
        h = std::round(h / factor);
    }
    // Still too wide: 480×80 into width 246 gives factor about 1.95, so 246×41. A width or height
    // that is not positive skips its step.
    if (w > availableWidth && availableWidth > 0) {
        const double factor = w / availableWidth;
        w = std::round(w / factor);
        h = std::round(h / factor);
    }
    return {static_cast<int>(w), static_cast<int>(h)};
}

// The heading, settings and texts are references taken once from the undo stack's document and
// used for the dialog's whole life.
TPersonalData::TPersonalData(DocumentUndo& undo, UserInteraction& ui, QWidget* parent)
    : QDialog(parent), undo_(undo), heading_(undo.document().heading()),
      settings_(undo.document().program().settings()), texts_(undo.document().program().texts()),
      ui_(ui) {
    setObjectName(QStringLiteral("TPersonalData"));
    setWindowTitle(QStringLiteral("Operator/Test Site"));
    // Fixed, because every child below is placed at absolute pixel positions within these 400×420.
    setFixedSize(400, 420);

    Operater = new QGroupBox(QStringLiteral("Operator"), this);
    Operater->setObjectName(QStringLiteral("Operater"));
    Operater->setGeometry(10, 8, 380, 220);
    TextPanel = new QWidget(Operater);
    TextPanel->setObjectName(QStringLiteral("TextPanel"));
    TextPanel->setGeometry(10, 20, PanelWidth, PanelHeight);
    // The operator edits sit 10 pixels from the left, 20 pixels narrower than the panel.
    Operator1 = makeEdit(TextPanel, "Operator1", 10, 2, PanelWidth - 20, 16);
    Operator2 = makeEdit(TextPanel, "Operator2", 10, 34, PanelWidth - 20, 11);
    Operator3 = makeEdit(TextPanel, "Operator3", 10, 60, PanelWidth - 20, 11);
    PicturePanel = new QWidget(Operater);
    PicturePanel->setObjectName(QStringLiteral("PicturePanel"));
    // Same rectangle as TextPanel; updateView keeps only one of the two visible.
    PicturePanel->setGeometry(10, 20, PanelWidth, PanelHeight);
    OpImage = new QLabel(PicturePanel);
    OpImage->setObjectName(QStringLiteral("OpImage"));
    // The pixmap is drawn at the label's size, which loadLogo sets with fitLogo.
    OpImage->setScaledContents(true);
    OpImage->move(ImageOffset, ImageOffset);
    LoadBtn = new QPushButton(QStringLiteral("Load"), PicturePanel);
    LoadBtn->setObjectName(QStringLiteral("LoadBtn"));
    LoadBtn->setGeometry(LoadLeft, 34, 72, 25);
    // No text here: updateView gives it the caption of the mode it switches to.
    ToBtn = new QPushButton(Operater);
    ToBtn->setObjectName(QStringLiteral("ToBtn"));
    ToBtn->setGeometry(280, 120, 90, 25);
    FooterLab = new QLabel(QStringLiteral("Footer"), Operater);
    FooterLab->setObjectName(QStringLiteral("FooterLab"));
    FooterLab->setGeometry(20, 124, 200, 18);
    Footer = makeEdit(Operater, "Footer", 20, 146, 340, 9);
    Footer2 = makeEdit(Operater, "Footer2", 20, 168, 340, 9);
    Footer3 = makeEdit(Operater, "Footer3", 20, 190, 340, 9);

    PanelSite = new QGroupBox(QStringLiteral("Test Site"), this);
    PanelSite->setObjectName(QStringLiteral("PanelSite"));
    PanelSite->setGeometry(10, 236, 380, 130);
    Site1 = makeEdit(PanelSite, "Site1", 20, 22, 340, 16);
    Site2 = makeEdit(PanelSite, "Site2", 20, 56, 340, 11);
    Site3 = makeEdit(PanelSite, "Site3", 20, 84, 340, 11);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(210, 380, 80, 28);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(300, 380, 80, 28);

    connect(ToBtn, &QPushButton::clicked, this, &TPersonalData::ToBtnClick);
    connect(LoadBtn, &QPushButton::clicked, this, &TPersonalData::LoadBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TPersonalData::OKBtnClick);
    // Cancel only rejects; heading_ stays as it was.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool TPersonalData::applyUiText(const UiText& text) {
    // Only window texts of the controls "Text" and "Picture" are kept, as ToBtn's two captions;
    // anything else returns false. A new caption shows at the next updateView.
    if (text.role != TextRole::WindowText)
        return false;
    if (text.control == "Text")
        textCaption_ = toDisplay(text.text);
    else if (text.control == "Picture")
        pictureCaption_ = toDisplay(text.text);
    else
        return false;
    return true;
}

void TPersonalData::showEvent(QShowEvent* event) {
    // Pairs each edit with its heading text; OKBtnClick uses the same pairs to write the texts
    // back.
    const std::pair<QLineEdit*, PrintoutHeading::Text> edits[] = {
        {Operator1, PrintoutHeading::Op1},   {Operator2, PrintoutHeading::Op2},
        {Operator3, PrintoutHeading::Op3},   {Footer, PrintoutHeading::Footer},
        {Footer2, PrintoutHeading::Footer2}, {Footer3, PrintoutHeading::Footer3},
        {Site1, PrintoutHeading::Site1},     {Site2, PrintoutHeading::Site2},
        {Site3, PrintoutHeading::Site3}};
    for (const auto& [edit, t] : edits)
        edit->setText(toDisplay(heading_.text(t)));
    // Working copies: the heading itself is changed only by OK.
    logo_ = heading_.text(PrintoutHeading::Logo);
    mode_ = heading_.logoMode();
    updateView();
    // Reset at every showing, so acceptedFlag reports the current session only.
    accepted_ = false;
    QDialog::showEvent(event);
}

void TPersonalData::updateView() {
    // Any mode other than 1 shows the text panel.
    const bool picture = mode_ == 1;
    TextPanel->setVisible(!picture);
    PicturePanel->setVisible(picture);
    ToBtn->setText(picture ? textCaption_ : pictureCaption_);
    // Reloaded at every switch to the picture panel, so a newly chosen file shows.
    if (picture)
        loadLogo();
}

void TPersonalData::loadLogo() {
    // A missing, oversized or undecodable file leaves the image empty, so that the user does
    // not see a logo that will not be printed; no message.
    OpImage->clear();
    // No file contents leave the label cleared.
    const auto bytes = readPictureFile(logo_);
    if (!bytes)
        return;
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                            static_cast<int>(bytes->size())))
        return;
    OpImage->setPixmap(QPixmap::fromImage(image));
    // Height is the panel's minus twice the label's top offset; width reaches to the Load button
    // less twice the left offset.
    const QSize size = fitLogo(image.size(), PicturePanel->height() - 2 * OpImage->y(),
                               LoadBtn->x() - 2 * OpImage->x());
    OpImage->resize(size);
}

void TPersonalData::ToBtnClick() {
    // 1 becomes 0; any other value becomes 1.
    mode_ = mode_ == 1 ? 0 : 1;
    updateView();
}

void TPersonalData::LoadBtnClick() {
    FileDialogRequest request;
    request.title = texts_.text("LoadLogo_30");
    request.filterName = texts_.text("ImageFiles_13");
    // BMP as ever, and the JPEG and PNG pictures of today's cameras and phones.
    request.extension = "BMP *.bmp *.JPG *.jpg *.JPEG *.jpeg *.PNG *.png";
    // A cancelled choice keeps the previous logo; the picture is reloaded either way.
    if (auto chosen = ui_.chooseOpenFile(request))
        logo_ = *chosen;
    updateView();
}

void TPersonalData::OKBtnClick() {
    const std::pair<QLineEdit*, PrintoutHeading::Text> edits[] = {
        {Operator1, PrintoutHeading::Op1},   {Operator2, PrintoutHeading::Op2},
        {Operator3, PrintoutHeading::Op3},   {Footer, PrintoutHeading::Footer},
        {Footer2, PrintoutHeading::Footer2}, {Footer3, PrintoutHeading::Footer3},
        {Site1, PrintoutHeading::Site1},     {Site2, PrintoutHeading::Site2},
        {Site3, PrintoutHeading::Site3}};
    // A copy, so heading_ stays unchanged until the comparison below.
    PrintoutHeading after = heading_;
    for (const auto& [edit, t] : edits)
        after.setText(t, toStored(edit->text(), heading_.text(t)));
    after.setText(PrintoutHeading::Logo, logo_);
    after.setLogoMode(mode_);
    accepted_ = true;
    // Only a real change is a step, and makes the document count as changed, not OK itself.
    if (after != heading_)
        undo_.push(headingCommand(undo_.document(), std::move(after)));
    else
        heading_.save(settings_);
    accept();
}

} // namespace zarn
