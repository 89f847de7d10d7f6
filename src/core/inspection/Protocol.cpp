// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/Protocol.h"

#include "core/base/SettingsBatch.h"
#include "core/inspection/ProtocolDefaults.h"
#include "core/lang/LStr.h"

#include <optional>

namespace zarn {

TProtocol::TProtocol(const TLStr& texts) : texts_(texts) {}

TProtocol::~TProtocol() = default;

// Carries the texts, templates, decoder and charset, but no pages and no measurement table
// templates. Those templates are built on demand by measurementTemplate.
std::unique_ptr<TProtocol> TProtocol::emptyLike() const {
    auto made = std::make_unique<TProtocol>(texts_);
    made->templates_ = templates_;
    made->decoder_ = decoder_;
    made->charset_ = charset_;
    return made;
}

// Inserting each copy at its own position keeps the page order and rebuilds every directory index.
// Copied measurement pages share their tables with the source until one of them is changed.
std::unique_ptr<TProtocol> TProtocol::copy() const {
    auto made = emptyLike();
    for (int n = 1; n <= pageCount(); ++n)
        made->insertPage(n, copyPage(n));
    return made;
}

// Only the directory and the page lists change hands. Texts, captions, charset, decoder and
// measurement templates stay with each protocol.
void TProtocol::exchangePages(TProtocol& other) {
    std::swap(directory_, other.directory_);
    std::swap(objectPages_, other.objectPages_);
    std::swap(blockPages_, other.blockPages_);
    std::swap(lightningRodPages_, other.lightningRodPages_);
    std::swap(floorPlanPages_, other.floorPlanPages_);
    std::swap(blockMeasurementPages_, other.blockMeasurementPages_);
    std::swap(lightningRodMeasurementPages_, other.lightningRodMeasurementPages_);
}

// A directory entry holds the page kind and a 1-based index into that kind's list. The adders push
// the page first, so the list size is the new page's index.
void TProtocol::append(PageKind kind, int32_t index) {
    directory_.push_back({kind, index});
}

void TProtocol::addObjectPage() {
    objectPages_.push_back(std::make_unique<TObjPage>(captions(&ProtocolTemplateTexts::object)));
    append(PageKind::Object, static_cast<int32_t>(objectPages_.size()));
}

void TProtocol::addBlockPage() {
    blockPages_.push_back(std::make_unique<TBlokPage>(captions(&ProtocolTemplateTexts::block)));
    append(PageKind::Block, static_cast<int32_t>(blockPages_.size()));
}

void TProtocol::addLightningRodPage() {
    lightningRodPages_.push_back(
        std::make_unique<TStrelaPage>(captions(&ProtocolTemplateTexts::lightningRod)));
    append(PageKind::LightningRod, static_cast<int32_t>(lightningRodPages_.size()));
}

void TProtocol::addFloorPlanPage() {
    floorPlanPages_.push_back(
        std::make_unique<TTlorisPage>(captions(&ProtocolTemplateTexts::floorPlan)));
    append(PageKind::FloorPlan, static_cast<int32_t>(floorPlanPages_.size()));
}

// The template is rebuilt when its headers no longer match the current texts or charset. Pages
// made earlier keep the old tables they share.
TMeasurementPage::Tables& TProtocol::measurementTemplate(PageKind kind) {
    auto& tables = kind == PageKind::BlockMeasurement ? blockMeasurementTemplate_
                                                      : lightningRodMeasurementTemplate_;
    if (!TMeasurementPage::headersMatch(tables, kind, texts_, charset_))
        tables = TMeasurementPage::makeTables(kind, texts_, charset_);
    return tables;
}

void TProtocol::addBlockMeasurementPage() {
    blockMeasurementPages_.push_back(std::make_unique<TMeasurementPage>(
        PageKind::BlockMeasurement, measurementTemplate(PageKind::BlockMeasurement)));
    append(PageKind::BlockMeasurement, static_cast<int32_t>(blockMeasurementPages_.size()));
}

void TProtocol::addLightningRodMeasurementPage() {
    lightningRodMeasurementPages_.push_back(std::make_unique<TMeasurementPage>(
        PageKind::LightningRodMeasurement, measurementTemplate(PageKind::LightningRodMeasurement)));
    append(PageKind::LightningRodMeasurement,
           static_cast<int32_t>(lightningRodMeasurementPages_.size()));
}

// Kinds 1..6 map to the adders below. Any other number adds nothing and returns false.
bool TProtocol::addPage(int kind) {
    switch (kind) {
    case 1:
        addObjectPage();
        return true;
    case 2:
        addBlockPage();
        return true;
    case 3:
        addLightningRodPage();
        return true;
    case 4:
        addFloorPlanPage();
        return true;
    case 5:
        addBlockMeasurementPage();
        return true;
    case 6:
        addLightningRodMeasurementPage();
        return true;
    default:
        return false;
    }
}

int TProtocol::countOf(PageKind kind) const {
    switch (kind) {
    case PageKind::Object:
        return static_cast<int>(objectPages_.size());
    case PageKind::Block:
        return static_cast<int>(blockPages_.size());
    case PageKind::LightningRod:
        return static_cast<int>(lightningRodPages_.size());
    case PageKind::FloorPlan:
        return static_cast<int>(floorPlanPages_.size());
    case PageKind::BlockMeasurement:
        return static_cast<int>(blockMeasurementPages_.size());
    case PageKind::LightningRodMeasurement:
        return static_cast<int>(lightningRodMeasurementPages_.size());
    }
    // Reached only for a value outside the enum.
    return 0;
}

// `index` counts from 1. Example: 0, or anything above the list size, gives nullptr.
template <typename Page>
Page* TProtocol::at(const std::vector<std::unique_ptr<Page>>& pages, int index) {
    if (index < 1 || static_cast<size_t>(index) > pages.size())
        return nullptr;
    return pages[static_cast<size_t>(index - 1)].get();
}

const TObjPage* TProtocol::objectPage(int index) const {
    return at(objectPages_, index);
}
const TBlokPage* TProtocol::blockPage(int index) const {
    return at(blockPages_, index);
}
const TStrelaPage* TProtocol::lightningRodPage(int index) const {
    return at(lightningRodPages_, index);
}
const TTlorisPage* TProtocol::floorPlanPage(int index) const {
    return at(floorPlanPages_, index);
}
const TMeasurementPage* TProtocol::blockMeasurementPage(int index) const {
    return at(blockMeasurementPages_, index);
}
const TMeasurementPage* TProtocol::lightningRodMeasurementPage(int index) const {
    return at(lightningRodMeasurementPages_, index);
}

// Measurement kinds give nullptr here, and measurementPage gives nullptr for form kinds. copyPage
// relies on this split.
const TFormPage* TProtocol::formPage(const TPages& e) const {
    switch (e.kind) {
    case PageKind::Object:
        return objectPage(e.index);
    case PageKind::Block:
        return blockPage(e.index);
    case PageKind::LightningRod:
        return lightningRodPage(e.index);
    case PageKind::FloorPlan:
        return floorPlanPage(e.index);
    default:
        return nullptr;
    }
}

const TMeasurementPage* TProtocol::measurementPage(const TPages& e) const {
    switch (e.kind) {
    case PageKind::BlockMeasurement:
        return blockMeasurementPage(e.index);
    case PageKind::LightningRodMeasurement:
        return lightningRodMeasurementPage(e.index);
    default:
        return nullptr;
    }
}

namespace {

template <typename Page>
std::unique_ptr<TFormPage> copyAs(const TFormPage& page) {
    // The cast assumes `page` really is a `Page`. Callers take the kind and the page from the same
    // directory entry.
    return std::make_unique<Page>(static_cast<const Page&>(page));
}

// A copy of a form page of `kind` with its own values.
std::unique_ptr<TFormPage> copyForm(PageKind kind, const TFormPage& page) {
    switch (kind) {
    case PageKind::Object:
        return copyAs<TObjPage>(page);
    case PageKind::Block:
        return copyAs<TBlokPage>(page);
    case PageKind::LightningRod:
        return copyAs<TStrelaPage>(page);
    case PageKind::FloorPlan:
        return copyAs<TTlorisPage>(page);
    default:
        return nullptr;
    }
}

// Takes element `index` (from 1) out of a kind's pages as a page of the base class.
template <typename Page, typename Base>
std::unique_ptr<Base> takeAt(std::vector<std::unique_ptr<Page>>& pages, int index) {
    // There is no bounds check. Callers pass the index of an existing directory entry.
    auto it = pages.begin() + (index - 1);
    std::unique_ptr<Base> page = std::move(*it);
    pages.erase(it);
    return page;
}

// Puts a page of the base class back as element `index` (from 1) of a kind's pages.
template <typename Page, typename Base>
void putAt(std::vector<std::unique_ptr<Page>>& pages, int index, std::unique_ptr<Base> page) {
    // Turns the base-class pointer back into the kind's own class, which assumes the page was
    // taken out as that kind.
    pages.insert(pages.begin() + (index - 1),
                 std::unique_ptr<Page>(static_cast<Page*>(page.release())));
}

} // namespace

// A measurement copy still shares its tables with the original until one of them is changed. A
// form copy has its own values.
TProtocol::DetachedPage TProtocol::DetachedPage::clone() const {
    DetachedPage copy;
    copy.kind = kind;
    if (measurement)
        copy.measurement = std::make_unique<TMeasurementPage>(*measurement);
    if (form)
        copy.form = copyForm(kind, *form);
    return copy;
}

TProtocol::DetachedPage TProtocol::removePage(int n) {
    DetachedPage out;
    // A position outside 1..pageCount gives a result holding no page, and the protocol is
    // unchanged.
    if (n < 1 || n > pageCount())
        return out;
    const TPages e = entry(n);
    out.kind = e.kind;
    switch (e.kind) {
    case PageKind::Object:
        out.form = takeAt<TObjPage, TFormPage>(objectPages_, e.index);
        break;
    case PageKind::Block:
        out.form = takeAt<TBlokPage, TFormPage>(blockPages_, e.index);
        break;
    case PageKind::LightningRod:
        out.form = takeAt<TStrelaPage, TFormPage>(lightningRodPages_, e.index);
        break;
    case PageKind::FloorPlan:
        out.form = takeAt<TTlorisPage, TFormPage>(floorPlanPages_, e.index);
        break;
    case PageKind::BlockMeasurement:
        out.measurement =
            takeAt<TMeasurementPage, TMeasurementPage>(blockMeasurementPages_, e.index);
        break;
    case PageKind::LightningRodMeasurement:
        out.measurement =
            takeAt<TMeasurementPage, TMeasurementPage>(lightningRodMeasurementPages_, e.index);
        break;
    }
    // Later pages of the same kind move down one index so each list stays 1..size. Example: [Obj1,
    // Blk1, Obj2, Obj3] without page 1 becomes [Blk1, Obj1, Obj2].
    directory_.erase(directory_.begin() + (n - 1));
    for (TPages& later : directory_)
        if (later.kind == e.kind && later.index > e.index)
            --later.index;
    return out;
}

bool TProtocol::insertPage(int n, DetachedPage page) {
    const bool isMeasurement =
        page.kind == PageKind::BlockMeasurement || page.kind == PageKind::LightningRodMeasurement;
    // Positions run up to pageCount() + 1 so a page can be appended. When the page object for its
    // kind is missing, or `n` is out of range, the page passed in is dropped.
    if (n < 1 || n > pageCount() + 1 || (isMeasurement ? !page.measurement : !page.form))
        return false;
    // The new index is 1 plus the number of same-kind pages before position `n`. Example: with
    // [Obj1, Blk1, Obj2], an object page inserted at n = 3 gets index 2.
    int index = 1;
    for (int i = 0; i < n - 1; ++i)
        if (directory_[static_cast<size_t>(i)].kind == page.kind)
            ++index;
    switch (page.kind) {
    case PageKind::Object:
        putAt(objectPages_, index, std::move(page.form));
        break;
    case PageKind::Block:
        putAt(blockPages_, index, std::move(page.form));
        break;
    case PageKind::LightningRod:
        putAt(lightningRodPages_, index, std::move(page.form));
        break;
    case PageKind::FloorPlan:
        putAt(floorPlanPages_, index, std::move(page.form));
        break;
    case PageKind::BlockMeasurement:
        putAt(blockMeasurementPages_, index, std::move(page.measurement));
        break;
    case PageKind::LightningRodMeasurement:
        putAt(lightningRodMeasurementPages_, index, std::move(page.measurement));
        break;
    }
    // Indices are shifted before the new entry is added, so the new entry itself is not bumped. In
    // the example above the old Obj2 becomes Obj3.
    for (TPages& later : directory_)
        if (later.kind == page.kind && later.index >= index)
            ++later.index;
    directory_.insert(directory_.begin() + (n - 1), TPages{page.kind, index});
    return true;
}

bool TProtocol::movePage(int from, int to) {
    if (from < 1 || from > pageCount() || to < 1 || to > pageCount())
        return false;
    // `to` is a position in the directory after the removal. Example: with 3 pages, moving 1 to 3
    // removes page 1 and appends it at position 3, the end.
    if (from != to)
        insertPage(to, removePage(from));
    return true;
}

TProtocol::DetachedPage TProtocol::copyPage(int n) const {
    DetachedPage copy;
    if (n < 1 || n > pageCount())
        return copy;
    const TPages& e = entry(n);
    copy.kind = e.kind;
    // Measurement pages are checked first, and a page of neither kind leaves the copy without a
    // page.
    if (const TMeasurementPage* m = measurementPage(e))
        copy.measurement = std::make_unique<TMeasurementPage>(*m);
    else if (const TFormPage* f = formPage(e))
        copy.form = copyForm(e.kind, *f);
    return copy;
}

void TProtocol::clearProtocol(const PrivateProfile* settings) {
    // Measurement pages are dropped first and are not remembered.
    blockMeasurementPages_.clear();
    lightningRodMeasurementPages_.clear();

    std::optional<SettingsBatch> batch;
    if (settings)
        batch.emplace(*settings);
    // Entries are walked from last to first, so the first page of a kind is written last. Without
    // `settings` the loop does not run and nothing is written.
    for (auto it = directory_.rbegin(); it != directory_.rend() && batch; ++it) {
        switch (it->kind) {
        case PageKind::Object:
            if (const auto* p = objectPage(it->index)) {
                // Key i of ObjectKeys takes the edit at FirstObjectEdit + i.
                for (size_t i = 0; i < remembered::ObjectKeys.size(); ++i)
                    batch->write("OBJPAGE", remembered::ObjectKeys[i],
                                 p->edit(remembered::FirstObjectEdit + static_cast<int>(i)));
            }
            break;
        case PageKind::Block:
            if (const auto* p = blockPage(it->index)) {
                batch->write("BLOKPAGE", "regulatives", p->edit(remembered::RegulativesEdit));
                batch->write("BLOKPAGE", "check", p->checksText());
            }
            break;
        case PageKind::LightningRod:
            if (const auto* p = lightningRodPage(it->index))
                batch->write("STRELAPAGE", "check", p->checksText());
            break;
        default:
            break;
        }
    }
    if (batch)
        batch->commit();

    // The captions and measurement templates stay, so pages added afterwards start from them.
    directory_.clear();
    objectPages_.clear();
    blockPages_.clear();
    lightningRodPages_.clear();
    floorPlanPages_.clear();
}

} // namespace zarn
