// SPDX-License-Identifier: GPL-3.0-or-later
// The inspection protocol: an ordered directory of pages that travels with the structure.
//
// The reader appends pages in the file's order and fills their fields; Fill from Results and
// the protocol window add, remove and move them. Each directory entry names a page by its
// kind and its number among the pages of that kind, from 1, and these numbers always rise
// along the directory (the file stores them, and a reader numbers the pages it reads so).
// Nothing limits the number of pages: a file is kept as it was.
#pragma once

#include "core/base/IniFile.h"
#include "core/inspection/MeasurementPage.h"
#include "core/inspection/ProtLanguage.h"
#include "core/inspection/ProtocolPages.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace zarn {

class TLStr;

// One directory entry.
struct TPages {
    PageKind kind = PageKind::Object;
    int32_t index = 0;
    friend bool operator==(const TPages&, const TPages&) = default;
};

class TProtocol {
public:
    // `texts` gives the measurement tables' header texts (Glava* keys); it must outlive the
    // protocol.
    explicit TProtocol(const TLStr& texts);
    ~TProtocol();
    TProtocol(const TProtocol&) = delete;
    TProtocol& operator=(const TProtocol&) = delete;

    // Pages created afterwards share the new captions; existing pages keep the set they had.
    void setTemplateTexts(ProtocolTemplateTexts texts) {
        templates_ = std::make_shared<const ProtocolTemplateTexts>(std::move(texts));
    }
    const ProtocolTemplateTexts& templateTexts() const { return *templates_; }

    // Decodes floor-plan pictures; without one, pictures stay empty (names are still kept).
    void setPictureDecoder(PictureDecoder* decoder) { decoder_ = decoder; }
    PictureDecoder* pictureDecoder() const { return decoder_; }
    // Character set of the language in use, for the header font of new measurement tables.
    void setHeaderCharset(int charset) { charset_ = charset; }
    int headerCharset() const { return charset_; }

    // An empty protocol with the same texts, templates, picture decoder and character set: what
    // a reader fills apart from the document's own.
    std::unique_ptr<TProtocol> emptyLike() const;
    // A copy of every page (measurement tables stay shared until changed).
    std::unique_ptr<TProtocol> copy() const;
    // Exchanges the directory and the pages with `other`; the same call puts them back.
    void exchangePages(TProtocol& other);

    // --- creation: each appends one page and its directory entry ------------------------------
    void addObjectPage();
    void addBlockPage();
    void addLightningRodPage();
    void addFloorPlanPage();
    void addBlockMeasurementPage();
    void addLightningRodMeasurementPage();
    // The creation operation of the kind; false (nothing added) for a kind outside 1..6.
    bool addPage(int kind);

    // A page taken out of the protocol (removePage), to be put back (insertPage). A form page
    // is held in `form`, a measurement page in `measurement`.
    struct DetachedPage {
        PageKind kind = PageKind::Object;
        std::unique_ptr<TFormPage> form;
        std::unique_ptr<TMeasurementPage> measurement;
        // A copy of the page with its own values (measurement tables stay shared until
        // changed).
        DetachedPage clone() const;
    };
    // Takes entry n (from 1) out of the directory; the later pages of its kind move down one
    // number. Nothing (an empty page of kind Object) outside the range.
    DetachedPage removePage(int n);
    // Puts a page in as entry n (1 .. pageCount() + 1); it takes the number after the pages of
    // its kind before it. False (nothing changes) for n outside the range or an empty page.
    bool insertPage(int n, DetachedPage page);
    // Moves entry `from` to place `to` (both from 1); false outside the range.
    bool movePage(int from, int to);
    // A copy of the page of entry n (from 1).
    DetachedPage copyPage(int n) const;

    // --- the directory --------------------------------------------------------------------
    int pageCount() const { return static_cast<int>(directory_.size()); }
    // Entry n, from 1.
    const TPages& entry(int n) const { return directory_.at(static_cast<size_t>(n - 1)); }
    const std::vector<TPages>& directory() const { return directory_; }
    // Number of pages of a kind (also the index of its last page).
    int countOf(PageKind kind) const;

    // Pages by kind and index (from 1); null outside the range. A const protocol gives its
    // pages to read only.
    const TObjPage* objectPage(int index) const;
    const TBlokPage* blockPage(int index) const;
    const TStrelaPage* lightningRodPage(int index) const;
    const TTlorisPage* floorPlanPage(int index) const;
    const TMeasurementPage* blockMeasurementPage(int index) const;
    const TMeasurementPage* lightningRodMeasurementPage(int index) const;
    TObjPage* objectPage(int index) { return mut(std::as_const(*this).objectPage(index)); }
    TBlokPage* blockPage(int index) { return mut(std::as_const(*this).blockPage(index)); }
    TStrelaPage* lightningRodPage(int index) {
        return mut(std::as_const(*this).lightningRodPage(index));
    }
    TTlorisPage* floorPlanPage(int index) { return mut(std::as_const(*this).floorPlanPage(index)); }
    TMeasurementPage* blockMeasurementPage(int index) {
        return mut(std::as_const(*this).blockMeasurementPage(index));
    }
    TMeasurementPage* lightningRodMeasurementPage(int index) {
        return mut(std::as_const(*this).lightningRodMeasurementPage(index));
    }
    // The form page of a directory entry; null for measurement pages.
    const TFormPage* formPage(const TPages& e) const;
    TFormPage* formPage(const TPages& e) { return mut(std::as_const(*this).formPage(e)); }
    const TMeasurementPage* measurementPage(const TPages& e) const;
    TMeasurementPage* measurementPage(const TPages& e) {
        return mut(std::as_const(*this).measurementPage(e));
    }

    // Stores a text in a measurement table, growing it until the cell exists.
    static void setTableCell(TStringGridAll2& table, int col, int row, std::string_view text);
    // True when no data-row cell holds text once line feeds are removed; a missing table and a
    // table of fewer than three rows are empty.
    static bool isTableEmpty(const TStringGridAll2* table);

    // Tears the protocol down: frees the measurement pages, then visits the directory from
    // the last entry to the first, leaving the values of object, block and lightning-rod pages
    // in the settings (so the first page of a kind wins), and frees everything. Without
    // settings nothing is written.
    void clearProtocol(const PrivateProfile* settings);

private:
    // The page of a protocol that is not const, found by the const look-up.
    template <typename Page>
    static Page* mut(const Page* page) {
        return const_cast<Page*>(page);
    }
    template <typename Page>
    static Page* at(const std::vector<std::unique_ptr<Page>>& pages, int index);
    void append(PageKind kind, int32_t index);
    // The header-only tables new measurement pages of a kind start from, rebuilt when the
    // language texts or the character set have changed since.
    TMeasurementPage::Tables& measurementTemplate(PageKind kind);
    // One member of the current template set, sharing its ownership.
    SharedCaptions captions(const LabelCaptions ProtocolTemplateTexts::*member) const {
        return {templates_, &(templates_.get()->*member)};
    }

    const TLStr& texts_;
    std::shared_ptr<const ProtocolTemplateTexts> templates_ =
        std::make_shared<const ProtocolTemplateTexts>();
    PictureDecoder* decoder_ = nullptr;
    int charset_ = 0;
    std::vector<TPages> directory_;
    std::vector<std::unique_ptr<TObjPage>> objectPages_;
    std::vector<std::unique_ptr<TBlokPage>> blockPages_;
    std::vector<std::unique_ptr<TStrelaPage>> lightningRodPages_;
    std::vector<std::unique_ptr<TTlorisPage>> floorPlanPages_;
    std::vector<std::unique_ptr<TMeasurementPage>> blockMeasurementPages_;
    std::vector<std::unique_ptr<TMeasurementPage>> lightningRodMeasurementPages_;
    TMeasurementPage::Tables blockMeasurementTemplate_;
    TMeasurementPage::Tables lightningRodMeasurementTemplate_;
};

} // namespace zarn
