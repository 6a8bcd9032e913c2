/*
 * Turns the raw extension of a file name into a kind and remembers the answer, so a repeated
 * extension skips the database. An extension that fits an ExtensionKey is looked up in a probed
 * slot table; the rest are lowered first and looked up in a string map. On a miss both paths go
 * through compute. Lookups write to these tables without a lock. The object also recycles zeroed
 * totals arrays between passes.
 */
#include "OrmivaleCore/FileKinds/KindLookup.hpp"

#include "OrmivaleCore/FileKinds/MimeDatabase.hpp"
#include "OrmivaleCore/Foundation/UTF8.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace ormivale {

std::string lowercasedExtension(std::string_view extensionBytes) {
    bool ascii = true;
    for (const char c : extensionBytes) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
    // Pure ASCII needs neither decoding nor ICU: setting bit 0x20 turns "JPG" into "jpg".
    if (ascii) {
        std::string result(extensionBytes);
        for (char& c : result) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
        }
        return result;
    }
    const std::string decoded = decodeUTF8Replacing(extensionBytes);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(decoded.data(), static_cast<int32_t>(decoded.size())));
    // The root locale keeps the result independent of the user's language; Turkish rules, for
    // example, would lower "I" to a dotless i.
    text.toLower(icu::Locale::getRoot());
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string_view nameExtension(std::string_view nameBytes) {
    const size_t dot = nameBytes.rfind('.');
    // "a.tar.gz" gives "gz", while ".profile" and "name." give nothing.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == nameBytes.size()) return {};
    return nameBytes.substr(dot + 1);
}

KindLookup::KindLookup() : KindLookup(MimeDatabase::shared()) {}

// The slot count must be a power of two, because probing masks the hash with size - 1. Only the
// database's address is kept, so it must outlive this object.
KindLookup::KindLookup(const MimeDatabase& database) : slots_(64), database_(&database) {}

FileKind KindLookup::compute(std::string_view loweredExtension) const {
    return fileKindFromExtension(loweredExtension, false, *database_).value_or(FileKind::other);
}

// The key must not be in the table yet, since no duplicate check is made.
void KindLookup::insert(const ExtensionKey& key, FileKind kind) {
    // At least half the slots stay free, so every probe meets an unused one and ends. With 64
    // slots, the 33rd key doubles the table to 128; the old keys are then inserted again, as their
    // positions depend on the mask.
    if ((usedSlots_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        usedSlots_ = 0;
        for (const Slot& slot : old) {
            if (slot.used) insert(slot.key, slot.kind);
        }
    }
    const size_t mask = slots_.size() - 1;
    for (size_t index = std::hash<ExtensionKey>{}(key) & mask;; index = (index + 1) & mask) {
        if (!slots_[index].used) {
            slots_[index] = Slot{key, kind, true};
            ++usedSlots_;
            return;
        }
    }
}

FileKind KindLookup::fileKindOfExtension(std::string_view extensionBytes) {
    if (const auto key = ExtensionKey::make(extensionBytes)) {
        const size_t mask = slots_.size() - 1;
        for (size_t index = std::hash<ExtensionKey>{}(*key) & mask;; index = (index + 1) & mask) {
            const Slot& slot = slots_[index];
            // Entries are never removed, so the first free slot proves the key absent.
            if (!slot.used) break;
            if (slot.key == *key) return slot.kind;
        }
        const FileKind kind = compute(lowercasedExtension(extensionBytes));
        // A full table still answers; new extensions are then computed on every call.
        if (usedSlots_ < maximumRemembered) insert(*key, kind);
        return kind;
    }
    std::string lowered = lowercasedExtension(extensionBytes);
    if (const auto found = kindsByText_.find(lowered); found != kindsByText_.end()) return found->second;
    const FileKind kind = compute(lowered);
    if (kindsByText_.size() < maximumRemembered) kindsByText_.emplace(std::move(lowered), kind);
    return kind;
}

std::unique_ptr<KindTotals> KindLookup::takeTotals() {
    if (spareTotals_.empty()) return std::make_unique<KindTotals>();
    std::unique_ptr<KindTotals> totals = std::move(spareTotals_.back());
    spareTotals_.pop_back();
    return totals;
}

void KindLookup::giveBackTotals(std::unique_ptr<KindTotals> totals) {
    if (!totals) return;
    // Clearing here lets takeTotals hand the array out as it is, just like a new one, which
    // make_unique zeroes.
    totals->fill(0);
    spareTotals_.push_back(std::move(totals));
}

} // namespace ormivale
