#include "connection/PreviewPartParser.h"

#include "connection/SSEFraming.h"

#include <algorithm>

namespace orvane::connection {

namespace {

constexpr QByteArrayView crLfCrLf = "\r\n\r\n";
constexpr QByteArrayView lfLf = "\n\n";

QByteArrayView trimHorizontal(QByteArrayView text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.isEmpty() && blank(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && blank(text.back())) {
        text.chop(1);
    }
    return text;
}

} // namespace

PreviewPartHeaders PreviewPartParser::parseHeaders(QByteArrayView block) {
    PreviewPartHeaders headers;
    for (const QByteArray& line : splitProtocolLines(block)) {
        if (!QByteArrayView(line).isValidUtf8()) {
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) {
            continue;
        }
        const QByteArrayView view(line);
        headers.insert(trimHorizontal(view.first(colon)).toByteArray().toLower(),
                       trimHorizontal(view.sliced(colon + 1)).toByteArray());
    }
    return headers;
}

PreviewPartParser::Length PreviewPartParser::readLength(const std::optional<QByteArray>& value) {
    if (!value) {
        return {};
    }
    QByteArrayView text = trimHorizontal(*value);
    bool negative = false;
    if (!text.isEmpty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text = text.sliced(1);
    }
    if (text.isEmpty()) {
        return {Length::Kind::broken};
    }
    qsizetype bytes = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return {Length::Kind::broken};
        }
        bytes = bytes * 10 + (c - '0');
        if (bytes > bodyCap) {
            return {Length::Kind::broken};
        }
    }
    if (negative && bytes != 0) {
        return {Length::Kind::broken};
    }
    return {Length::Kind::bytes, bytes};
}

std::vector<PreviewPart> PreviewPartParser::append(QByteArrayView bytes) {
    std::vector<PreviewPart> parts;
    buffer_.append(bytes);
    for (;;) {
        if (!buffer_.startsWith(boundary)) {
            const qsizetype at = buffer_.indexOf(boundary);
            if (at < 0) {
                // Only the last bytes can still be the beginning of a boundary.
                dropFront(buffer_.size() - std::min(buffer_.size(), boundary.size() - 1));
                break;
            }
            dropFront(at);
        }

        if (!headers_) {
            const std::optional<Terminator> terminator = findTerminator(boundary.size());
            if (!terminator) {
                if (buffer_.size() - boundary.size() > headerCap) {
                    dropBroken(boundary.size());
                    continue;
                }
                break;
            }
            if (terminator->at - boundary.size() > headerCap) {
                dropBroken(terminator->at + terminator->size);
                continue;
            }
            headers_ = parseHeaders(
                QByteArrayView(buffer_).sliced(boundary.size(), terminator->at - boundary.size()));
            bodyStart_ = terminator->at + terminator->size;
            boundarySearchedTo_ = bodyStart_;
        }

        const auto lengthHeader = headers_->constFind(QByteArrayLiteral("content-length"));
        const Length length =
            readLength(lengthHeader == headers_->cend() ? std::nullopt
                                                        : std::optional<QByteArray>(lengthHeader.value()));
        qsizetype end = 0;
        if (length.kind == Length::Kind::broken) {
            dropBroken(bodyStart_);
            continue;
        }
        if (length.kind == Length::Kind::bytes) {
            if (buffer_.size() - bodyStart_ < length.bytes) {
                break;
            }
            end = bodyStart_ + length.bytes;
        } else {
            const qsizetype next = buffer_.indexOf(boundary, boundarySearchedTo_);
            if (next < 0) {
                if (buffer_.size() - bodyStart_ > bodyCap) {
                    dropBroken(bodyStart_);
                    continue;
                }
                boundarySearchedTo_ = std::max(bodyStart_, buffer_.size() - (boundary.size() - 1));
                break;
            }
            end = next;
        }
        parts.push_back(PreviewPart{std::move(*headers_), buffer_.mid(bodyStart_, end - bodyStart_)});
        dropFront(end);
    }
    return parts;
}

void PreviewPartParser::reset() {
    buffer_.clear();
    headers_.reset();
    bodyStart_ = 0;
    terminatorSearchedTo_ = 0;
    boundarySearchedTo_ = 0;
}

std::optional<PreviewPartParser::Terminator> PreviewPartParser::findTerminator(qsizetype from) {
    const qsizetype start = std::max(from, terminatorSearchedTo_);
    const qsizetype crLf = buffer_.indexOf(crLfCrLf, start);
    // An LF LF counts when it begins before the first CR LF CR LF (or when there is none).
    const qsizetype window = crLf < 0 ? buffer_.size() : crLf;
    const qsizetype lf = QByteArrayView(buffer_).first(window).indexOf(lfLf, start);
    if (lf >= 0) {
        return Terminator{lf, lfLf.size()};
    }
    if (crLf >= 0) {
        return Terminator{crLf, crLfCrLf.size()};
    }
    // A terminator can still begin in the last three bytes searched.
    terminatorSearchedTo_ = std::max(from, buffer_.size() - (crLfCrLf.size() - 1));
    return std::nullopt;
}

void PreviewPartParser::dropFront(qsizetype count) {
    if (count > 0) {
        buffer_.remove(0, count);
        headers_.reset();
        bodyStart_ = 0;
        terminatorSearchedTo_ = 0;
        boundarySearchedTo_ = 0;
    }
}

void PreviewPartParser::dropBroken(qsizetype count) {
    ++brokenParts_;
    dropFront(count);
}

} // namespace orvane::connection
