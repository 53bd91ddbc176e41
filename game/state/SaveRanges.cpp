/*
 * Tests loaded save records for values the game cannot play with, and trims amounts paid beyond
 * their price. A check stops at the first bad value and returns one line naming the field, leaving
 * the record untouched; the clamp is the one function that edits its record. The clamp ignores
 * negative amounts and surplus entries, which CheckSavedGameRanges refuses, so a record needs
 * both.
 */
#include "game/state/SaveRanges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace tw {

namespace {
std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
}  // namespace

Status CheckGameDataRanges(const Models::GameData& data) {
    if (data.TotalLevel < 0)
        return Error{"field TotalLevel: " + std::to_string(data.TotalLevel) + " is below 0"};
    for (const MaterialLedger::Entry& e : data.Materials) {
        if (e.count >= 0)
            continue;
        // A kind with no name is reported by its number, so the line still tells which entry is
        // wrong.
        const std::string_view name = MaterialTypeName(e.kind);
        return Error{
            "field Materials." +
            (name.empty() ? std::to_string(static_cast<int32_t>(e.kind)) : std::string(name)) +
            ": " + std::to_string(e.count) + " is below 0"};
    }
    return Status::Ok();
}

Status CheckSavedGameRanges(const SavedGameRecord& record, std::span<const int32_t> prices) {
    if (!record.PaidMaterials)
        return Status::Ok();
    const std::vector<int32_t>& paid = *record.PaidMaterials;
    // A shorter list passes. Amounts above their price pass too and are left to ClampPaidToPrices.
    if (paid.size() > prices.size())
        return Error{"field PaidMaterials: " + std::to_string(paid.size()) +
                     " entries for a price list of " + std::to_string(prices.size())};
    for (size_t i = 0; i < paid.size(); ++i) {
        const std::string field = "field PaidMaterials[" + std::to_string(i) + "]: ";
        if (paid[i] < 0)
            return Error{field + std::to_string(paid[i]) + " is below 0"};
    }
    return Status::Ok();
}

std::vector<std::string> ClampPaidToPrices(SavedGameRecord& record,
                                           std::span<const int32_t> prices) {
    std::vector<std::string> said;
    if (!record.PaidMaterials)
        return said;
    std::vector<int32_t>& paid = *record.PaidMaterials;
    for (size_t i = 0; i < paid.size() && i < prices.size(); ++i) {
        // A negative price counts as 0, so clamping can't make an amount negative. Prices {10, 5}
        // with paid {12, 3} give {10, 3} and one line.
        const int32_t price = std::max(prices[i], 0);
        if (paid[i] <= price)
            continue;
        said.push_back("field PaidMaterials[" + std::to_string(i) +
                       "]: " + std::to_string(paid[i]) + " is beyond its price of " +
                       std::to_string(price) + "; counted as paid in full");
        paid[i] = price;
    }
    return said;
}

Status CheckSaveGraveRanges(const SaveGraveRecord& record, float maxProgress) {
    const float p = record.digProgress;
    // NaN compares false with < and >, so it would slip through the range test below.
    if (!std::isfinite(p))
        return Error{"field digProgress: " + Number(p) + " is not a finite number"};
    if (p < 0 || p > std::max(maxProgress, 0.0f))
        return Error{"field digProgress: " + Number(p) + " is outside 0.." + Number(maxProgress)};
    return Status::Ok();
}

}  // namespace tw
