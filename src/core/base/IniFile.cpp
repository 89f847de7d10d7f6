// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/IniFile.h"

#include "core/base/AtomicFile.h"
#include "core/base/TextRoutines.h"

namespace zarn {

// Each line keeps its own line end ("\r\n", "\n", or empty for a last line with none), so bytes()
// gives back the input exactly until write() changes something.
IniDocument::IniDocument(std::string bytes) {
    std::string_view rest(bytes);
    // These three leading bytes are set aside in bom_, so section parsing never sees them, and
    // bytes() writes them first.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
        bom_ = rest.substr(0, 3);
        rest.remove_prefix(3);
    }
    while (!rest.empty()) {
        const auto lf = rest.find('\n');
        // A final line without '\n' is kept with an empty end. Input that ends in '\n' adds no
        // empty last line.
        if (lf == std::string_view::npos) {
            lines_.push_back({std::string(rest), {}});
            break;
        }
        std::string_view text = rest.substr(0, lf);
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
            lines_.push_back({std::string(text), "\r\n"});
        } else {
            lines_.push_back({std::string(text), "\n"});
        }
        rest.remove_prefix(lf + 1);
    }
}

std::optional<IniDocument> IniDocument::load(const std::string& path) {
    // A missing file, a folder, or a file over MaxFileBytes all give nothing here, without telling
    // the cases apart.
    auto read = readRegularFile(path);
    if (!read.ok)
        return std::nullopt;
    return IniDocument(std::move(read.bytes));
}

std::optional<std::string_view> IniDocument::sectionName(std::string_view line) {
    const auto t = text::trim(line);
    // A header is a trimmed line that starts with '[' and has a ']' somewhere after it. Text after
    // the ']' is ignored, and "[ a ]" names "a".
    if (t.size() < 2 || t.front() != '[')
        return std::nullopt;
    const auto close = t.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return text::trim(t.substr(1, close - 1));
}

std::optional<std::pair<std::string_view, std::string_view>>
IniDocument::keyValue(std::string_view line) {
    const auto t = text::trim(line);
    // Lines starting with ';' and lines without '=' are not entries. Only the first '=' splits the
    // line, so a value may contain '='.
    if (t.empty() || t.front() == ';')
        return std::nullopt;
    const auto eq = t.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return std::pair{text::trim(t.substr(0, eq)), text::trim(t.substr(eq + 1))};
}

// Only the first section of a name (compared case-insensitively) is ever used; a later repeat of
// it is never read or written. The range runs from the header to the next header or to the end of
// the file.
std::optional<IniDocument::SectionRange> IniDocument::findSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        const auto name = sectionName(lines_[i].text);
        if (!name || !text::equalsIgnoreCase(*name, section))
            continue;
        size_t end = i + 1;
        while (end < lines_.size() && !sectionName(lines_[end].text))
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<std::string> IniDocument::find(std::string_view section, std::string_view key) const {
    const auto range = findSection(section);
    if (!range)
        return std::nullopt;
    // The first matching key wins; a later duplicate is not read.
    for (size_t i = range->header + 1; i < range->end; ++i) {
        const auto kv = keyValue(lines_[i].text);
        if (kv && text::equalsIgnoreCase(kv->first, key))
            return std::string(kv->second);
    }
    return std::nullopt;
}

std::string IniDocument::read(std::string_view section, std::string_view key,
                              std::string_view defaultValue) const {
    auto value = find(section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

bool IniDocument::hasSection(std::string_view section) const {
    return findSection(section).has_value();
}

std::vector<std::string> IniDocument::keys(std::string_view section) const {
    std::vector<std::string> out;
    const auto range = findSection(section);
    if (!range)
        return out;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        if (const auto kv = keyValue(lines_[i].text))
            out.emplace_back(kv->first);
    }
    return out;
}

std::vector<std::string> IniDocument::entries(std::string_view section) const {
    std::vector<std::string> out;
    const auto range = findSection(section);
    if (!range)
        return out;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        // The whole trimmed line is returned, spacing around '=' included.
        if (keyValue(lines_[i].text))
            out.emplace_back(text::trim(lines_[i].text));
    }
    return out;
}

std::unordered_map<std::string, std::string> IniDocument::values(std::string_view section) const {
    std::unordered_map<std::string, std::string> out;
    const auto range = findSection(section);
    if (!range)
        return out;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        // The first of a key given twice, as find takes it.
        if (const auto kv = keyValue(lines_[i].text))
            out.try_emplace(text::lowerAscii(kv->first), kv->second);
    }
    return out;
}

std::vector<std::string> IniDocument::sections() const {
    std::vector<std::string> out;
    for (const auto& line : lines_) {
        if (const auto name = sectionName(line.text))
            out.emplace_back(*name);
    }
    return out;
}

// New lines copy the first line end in the file, so a CRLF file stays CRLF; an empty file or one
// without line ends gets "\n".
std::string IniDocument::newLineEnd() const {
    for (const auto& line : lines_) {
        if (!line.end.empty())
            return line.end;
    }
    return "\n";
}

void IniDocument::write(std::string_view section, std::string_view key, std::string_view value) {
    // The entry is written with no blanks around '=' and with the key as given here, even when it
    // replaces a line spelled differently.
    const std::string entry = std::string(key) + "=" + std::string(value);
    const std::string eol = newLineEnd();
    // The last line may lack its line end; give it one before anything follows it.
    auto terminateLast = [&] {
        if (!lines_.empty() && lines_.back().end.empty())
            lines_.back().end = eol;
    };
    const auto range = findSection(section);
    // A missing section is appended at the end of the file, with its header and one entry.
    if (!range) {
        terminateLast();
        lines_.push_back({"[" + std::string(section) + "]", eol});
        lines_.push_back({entry, eol});
        return;
    }
    // A new key goes right after the last entry of the section, or right after the header when
    // there is none, so comments and blank lines after the entries stay after them.
    size_t lastEntry = range->header;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        const auto kv = keyValue(lines_[i].text);
        if (!kv)
            continue;
        if (text::equalsIgnoreCase(kv->first, key)) {
            // Only the first line with this key is replaced; later duplicates stay, unread by
            // find.
            lines_[i].text = entry;
            return;
        }
        lastEntry = i;
    }
    // The previous last line needs a line end only when the new entry becomes the last line.
    if (lastEntry + 1 == lines_.size())
        terminateLast();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1), Line{entry, eol});
}

std::string IniDocument::bytes() const {
    std::string out = bom_;
    for (const auto& line : lines_) {
        out += line.text;
        out += line.end;
    }
    return out;
}

bool IniDocument::save(const std::string& path) const {
    return writeFileAtomically(path, bytes()).ok;
}

std::string PrivateProfile::read(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    // The file is read again on every call; nothing is cached between reads and writes.
    const auto doc = IniDocument::load(path_);
    if (!doc)
        return std::string(defaultValue);
    return doc->read(section, key, defaultValue);
}

void PrivateProfile::write(std::string_view section, std::string_view key,
                           std::string_view value) const {
    auto loaded = IniDocument::load(path_);
    // Settings that are there but cannot be read are not replaced by this one key.
    if (!loaded && inspectOutput(path_).kind != OutputKind::Absent)
        return;
    IniDocument doc = loaded.value_or(IniDocument{});
    doc.write(section, key, value);
    (void)doc.save(path_); // a failed settings write is ignored
}

} // namespace zarn
