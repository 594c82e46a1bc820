/*
 * Makes random region ids and interprets a region's optional fields, giving each absent one a
 * defined meaning.
 */
#include "records/SceneRegion.h"

#include <array>
#include <openssl/rand.h>
#include <stdexcept>
#include <string_view>

namespace orvane::records {

std::string newSceneRegionID() {
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    static_assert(alphabet.size() == 36);
    // 252 is the largest multiple of 36 that fits in a byte: bytes from 252 up are drawn again, so
    // every character is equally likely.
    constexpr unsigned limit = 256 - 256 % alphabet.size();
    constexpr std::size_t length = 8;

    std::string id = "reg_";
    std::array<unsigned char, 16> bytes{};
    // Rejected bytes can leave the id short after one batch of 16, so batches are drawn until it
    // has 12 characters.
    while (id.size() < 4 + length) {
        // Without this check a failed first draw could leave the zeros in the buffer, and each
        // such id would be "reg_aaaaaaaa".
        if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
            throw std::runtime_error("secure random source failed");
        for (unsigned char byte : bytes) {
            if (byte >= limit)
                continue;
            // Byte 37 gives 37 % 36 = 1, the letter b.
            id.push_back(alphabet[byte % alphabet.size()]);
            if (id.size() == 4 + length)
                break;
        }
    }
    return id;
}

bool isRegionEnabled(const SceneRegion& region) {
    // An empty optional differs from false, so an absent flag passes.
    return region.enabled != false;
}

bool isSkyRegion(const SceneRegion& region) {
    return region.kind == "sky";
}

std::size_t polygonPointCount(const SceneRegion& region) {
    return region.polygon ? region.polygon->size() : 0;
}

std::optional<std::vector<PolygonPoint>> editablePoints(const SceneRegion& region) {
    if (!region.polygon)
        return std::nullopt;
    auto points = readPoints(*region.polygon);
    // Counts the points that were read, not the stored arrays, so this can fail where
    // polygonPointCount gives 3 or more.
    if (points.size() < 3)
        return std::nullopt;
    return points;
}

} // namespace orvane::records
