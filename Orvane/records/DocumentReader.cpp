// The reader behind `decode<T>(text)`: a handler of Boost.JSON's parser that hands each value to the
// slot of the record, list or map it belongs to as the parser meets it ("records/StreamReading.h").
//
// What it holds at once is the records being filled, one frame per open list or object (at most
// the document's depth), the text of the current string or key, and the parsed copy of at most one
// value of a type with a reader of its own, whose memory counts towards what the reading may hold.
// Every value is handed on once, so the reading is linear in the text.

#include "records/Coding.h"
#include "records/DocumentGrammar.h"
#include "records/HeldMemory.h"

#include <boost/container/small_vector.hpp>
#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/value_stack.hpp>

namespace orvane::records::detail {

class DocumentReader {
public:
    static constexpr std::size_t max_object_size = boost::json::object::max_size();
    static constexpr std::size_t max_array_size = boost::json::array::max_size();
    static constexpr std::size_t max_key_size = boost::json::string::max_size();
    static constexpr std::size_t max_string_size = boost::json::string::max_size();

    using ec = boost::system::error_code;
    using sv = boost::json::string_view;

    DocumentReader(std::string_view text, SlotFn root, void* target, ReadContext& ctx)
        : textBegin_(text.data())
        , textSize_(text.size())
        , ctx_(ctx)
        , heldMemory_(ctx)
        , parsedStorage_(parsedBuffer_, sizeof parsedBuffer_, boost::json::storage_ptr(&heldMemory_))
        , stack_(std::in_place, boost::json::storage_ptr(&heldMemory_)) {
        Frame frame;
        frame.type = Frame::Type::root;
        frame.slot = root;
        frame.target = target;
        frames_.push_back(std::move(frame));
    }

    ~DocumentReader() {
        // A reading cut short (a parse error) still frees what its open lists collected.
        for (Frame& frame : frames_) {
            if (frame.type == Frame::Type::list && frame.spill != nullptr) {
                frame.list->drop(frame.spill);
            }
        }
    }

    // Whether the document's value was read whole.
    bool succeeded() const { return rootDone_ && rootRead_; }

    ReadContext& context() { return ctx_; }

    Taken openList(const ListOps& ops, void* list) {
        Frame frame;
        frame.type = Frame::Type::list;
        frame.list = &ops;
        frame.target = list;
        frame.startAt = position_;
        frames_.push_back(std::move(frame));
        return Taken::opened;
    }
    Taken openMap(const MapOps& ops, void* map) {
        Frame frame;
        frame.type = Frame::Type::map;
        frame.map = &ops;
        frame.target = map;
        frames_.push_back(std::move(frame));
        return Taken::opened;
    }
    Taken openRecord(const RecordOps& ops, void* record) {
        Frame frame;
        frame.type = Frame::Type::record;
        frame.record = &ops;
        frame.table = &ops.table();
        frame.target = record;
        frames_.push_back(std::move(frame));
        return Taken::opened;
    }
    Taken openParsed(ParsedReadFn read, void* target) {
        Frame frame;
        frame.type = Frame::Type::parsed;
        frame.parsedRead = read;
        frame.target = target;
        frame.depth = 1;
        frames_.push_back(std::move(frame));
        stack_->reset(&parsedStorage_);
        return Taken::opened;
    }

    // ---- The parser's handler -----------------------------------------------------------------

    bool on_document_begin(ec&) { return true; }
    bool on_document_end(ec&) { return true; }
    bool on_object_begin(ec&) {
        Token token;
        token.kind = Token::Kind::objectStart;
        value(token);
        return true;
    }
    bool on_object_end(std::size_t n, ec&) {
        end(n, false);
        return true;
    }
    bool on_array_begin(ec&) {
        Token token;
        token.kind = Token::Kind::listStart;
        value(token);
        return true;
    }
    bool on_array_end(std::size_t n, ec&) {
        end(n, true);
        return true;
    }
    bool on_key_part(sv s, std::size_t, ec&) {
        text_.append(s.data(), s.size());
        return true;
    }
    bool on_key(sv s, std::size_t, ec&) {
        passed(s);
        key(whole(s));
        text_.clear();
        return true;
    }
    bool on_string_part(sv s, std::size_t, ec&) {
        text_.append(s.data(), s.size());
        return true;
    }
    bool on_string(sv s, std::size_t, ec&) {
        passed(s);
        Token token;
        token.kind = Token::Kind::text;
        token.text = whole(s);
        value(token);
        text_.clear();
        return true;
    }
    // A number cut by the end of a chunk arrives in parts; a whole text is parsed at once, so
    // this is rare, but kept for completeness.
    bool on_number_part(sv s, ec&) {
        number_.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, sv s, ec&) {
        passed(s);
        number_.clear();
        Token token;
        token.kind = Token::Kind::integer;
        token.integer = i;
        value(token);
        return true;
    }
    bool on_uint64(std::uint64_t u, sv s, ec&) {
        passed(s);
        number_.clear();
        Token token;
        token.kind = Token::Kind::unsignedInteger;
        token.unsignedInteger = u;
        value(token);
        return true;
    }
    bool on_double(double d, sv s, ec&) {
        passed(s);
        std::string_view text(s.data(), s.size());
        if (!number_.empty()) {
            number_.append(s.data(), s.size());
            text = number_;
        }
        // The number rule of `parseDocument`: a whole value in the signed range is an integer.
        Token token;
        if (const std::optional<std::int64_t> whole = mayBeWhole(d) ? exactInteger(text) : std::nullopt) {
            token.kind = Token::Kind::integer;
            token.integer = *whole;
        } else {
            token.kind = Token::Kind::number;
            token.number = d;
        }
        number_.clear();
        value(token);
        return true;
    }
    bool on_bool(bool b, ec&) {
        Token token;
        token.kind = Token::Kind::boolean;
        token.flag = b;
        value(token);
        return true;
    }
    bool on_null(ec&) {
        value(Token{});
        return true;
    }
    bool on_comment_part(sv, ec&) { return true; }
    bool on_comment(sv, ec&) { return true; }

private:
    struct Frame {
        enum class Type : unsigned char { root, record, list, map, parsed, skip };
        Type type = Type::skip;
        // list and map: an element failed, the rest is skipped and the failure waits in the context.
        bool failed = false;
        void* target = nullptr;
        std::size_t depth = 0; // parsed and skip: open containers

        // root
        SlotFn slot = nullptr;
        // record
        const RecordOps* record = nullptr;
        const FieldTable* table = nullptr;
        std::size_t field = noField; // the field the current key names
        std::size_t hint = 0;
        FieldMask found;
        // Failures of fields set aside until the object ends, in case a later key gives the
        // field again; at most one per field.
        std::vector<std::pair<std::size_t, ReadContext::Failure>> pending;
        // What the reading held when the current key came, and what each field read so far took
        // (only those that took something), given back when a later key gives the field again.
        std::size_t heldAtKey = 0;
        std::vector<std::pair<std::size_t, std::size_t>> charges;
        // list
        const ListOps* list = nullptr;
        void* spill = nullptr;
        std::size_t index = 0;
        std::size_t startAt = 0; // how far the parser was in the text when the list began
        bool reserved = false;
        // map
        const MapOps* map = nullptr;
        MapOps::Entry entry{nullptr, nullptr, false};
        // parsed
        ParsedReadFn parsedRead = nullptr;
        bool abandoned = false; // grew past the limit; what remains of it is skipped
    };
    static constexpr std::size_t noField = static_cast<std::size_t>(-1);
    // A list this close to the top of the document (a page's items, or the document itself) may be
    // sized from how much text its first element took.
    static constexpr std::size_t sizedListDepth = 2;

    // Notes how far the parser has come, from a text that lies in the document.
    void passed(sv s) {
        if (s.data() >= textBegin_ && s.data() <= textBegin_ + textSize_) {
            position_ = static_cast<std::size_t>(s.data() - textBegin_);
        }
    }

    // Before the second element of a list near the top: room for as many elements as the rest of
    // the text would hold if they were all as long as the first, and one eighth more. The room
    // costs at most half of what the reading may still hold; what a list does not fill is given
    // back at its end.
    void reserveFromFirst(Frame& frame, std::size_t at) {
        if (at > sizedListDepth || position_ <= frame.startAt) {
            return;
        }
        const std::size_t first = position_ - frame.startAt;
        const std::size_t rest = textSize_ - position_;
        const std::size_t count = 2 + rest / first + rest / (8 * first);
        if (count <= ctx_.remaining() / 2 / frame.list->elementCost) {
            frame.list->reserve(frame.target, count);
            frame.reserved = true;
        }
    }

    std::string_view whole(sv last) {
        if (text_.empty()) {
            return std::string_view(last.data(), last.size());
        }
        text_.append(last.data(), last.size());
        return text_;
    }

    void skip(std::size_t depth = 1) {
        Frame frame;
        frame.type = Frame::Type::skip;
        frame.depth = depth;
        frames_.push_back(std::move(frame));
    }

    // A value for the innermost open frame.
    void value(const Token& token) {
        const std::size_t at = frames_.size() - 1;
        Frame& frame = frames_[at];
        SlotFn slot = nullptr;
        void* target = nullptr;
        switch (frame.type) {
        case Frame::Type::skip:
            if (token.startsContainer()) {
                ++frame.depth;
            }
            return;
        case Frame::Type::parsed:
            pushParsed(frame, token);
            return;
        case Frame::Type::root:
            slot = frame.slot;
            target = frame.target;
            break;
        case Frame::Type::record:
            if (frame.field == noField) { // a key no field takes
                if (token.startsContainer()) {
                    skip();
                }
                return;
            }
            slot = frame.record->fields[frame.field].slot;
            target = frame.target;
            break;
        case Frame::Type::list:
            if (frame.failed) {
                if (token.startsContainer()) {
                    skip();
                }
                return;
            }
            if (!ctx_.hold(frame.list->elementCost)) {
                ctx_.path().atIndex(frame.index);
                frame.failed = true;
                if (token.startsContainer()) {
                    skip();
                }
                return;
            }
            if (frame.index == 1) {
                reserveFromFirst(frame, at);
            }
            slot = frame.list->element;
            target = frame.list->append(frame.target, frame.spill);
            break;
        case Frame::Type::map:
            if (frame.failed) {
                if (token.startsContainer()) {
                    skip();
                }
                return;
            }
            slot = frame.map->value;
            target = frame.entry.value;
            break;
        }
        switch (slot(*this, target, token)) {
        case Taken::done:
            valueRead(at, true);
            break;
        case Taken::failed:
            valueRead(at, false);
            if (token.startsContainer()) {
                skip();
            }
            break;
        case Taken::opened:
            break;
        }
    }

    // The value of frame `at`'s current slot has been read, or has failed.
    void valueRead(std::size_t at, bool ok) {
        Frame& frame = frames_[at];
        switch (frame.type) {
        case Frame::Type::root:
            rootDone_ = true;
            rootRead_ = ok;
            break;
        case Frame::Type::record:
            if (ctx_.held() > frame.heldAtKey) {
                frame.charges.emplace_back(frame.field, ctx_.held() - frame.heldAtKey);
            }
            if (!ok) {
                ctx_.path().inField(frame.record->fields[frame.field].name);
                frame.pending.emplace_back(frame.field, ctx_.setAside());
            }
            frame.field = noField;
            break;
        case Frame::Type::list:
            if (!ok) {
                ctx_.path().atIndex(frame.index);
                frame.failed = true;
            }
            ++frame.index;
            break;
        case Frame::Type::map:
            // A map has no later key to wait for: its first failing value fails it.
            if (!ok) {
                ctx_.path().atKey(*frame.entry.key);
                frame.failed = true;
            }
            break;
        case Frame::Type::parsed:
        case Frame::Type::skip:
            break;
        }
    }

    void key(std::string_view name) {
        Frame& frame = frames_.back();
        switch (frame.type) {
        case Frame::Type::record: {
            const int index = frame.table->find(name, frame.hint);
            if (index < 0) {
                frame.field = noField;
                return;
            }
            const auto field = static_cast<std::size_t>(index);
            frame.field = field;
            frame.hint = field + 1;
            if (frame.found.test(field)) {
                // The later of two keys for one field wins: what the earlier one gave is dropped,
                // and no longer counts.
                frame.record->fields[field].reset(frame.target);
                for (auto it = frame.pending.begin(); it != frame.pending.end(); ++it) {
                    if (it->first == field) {
                        frame.pending.erase(it);
                        break;
                    }
                }
                for (auto it = frame.charges.begin(); it != frame.charges.end(); ++it) {
                    if (it->first == field) {
                        ctx_.release(it->second);
                        frame.charges.erase(it);
                        break;
                    }
                }
            }
            frame.found.set(field);
            frame.heldAtKey = ctx_.held();
            return;
        }
        case Frame::Type::map:
            if (frame.failed) {
                return;
            }
            // A key given again reuses its entry: it counts once.
            frame.entry = frame.map->entry(frame.target, name);
            if (frame.entry.added && !ctx_.hold(frame.map->entryCost + textCost(name.size()))) {
                ctx_.path().atKey(name);
                frame.failed = true;
            }
            return;
        case Frame::Type::parsed:
            build(frame, [&] { stack_->push_key(boost::json::string_view(name.data(), name.size())); });
            return;
        default:
            return;
        }
    }

    // The end of the innermost open list (or object, when `isList` is false).
    void end(std::size_t n, bool isList) {
        Frame& frame = frames_.back();
        bool ok = true;
        switch (frame.type) {
        case Frame::Type::skip:
            if (--frame.depth == 0) {
                frames_.pop_back();
            }
            return;
        case Frame::Type::parsed: {
            build(frame, [&] { isList ? stack_->push_array(n) : stack_->push_object(n); });
            if (--frame.depth > 0) {
                return;
            }
            std::optional<boost::json::value> json;
            build(frame, [&] { json.emplace(stack_->release()); });
            if (json) {
                ok = frame.parsedRead(*json, frame.target, ctx_);
                json.reset();
            } else {
                // Too large to hold: the reader is given no value. One that never fails on its
                // content reads that as empty; any other fails as too large.
                ReadContext probe = ctx_.detached();
                ok = frame.parsedRead(boost::json::value(), frame.target, probe);
                if (ok) {
                    ctx_.absorb(probe);
                }
            }
            parsedStorage_.release();
            break;
        }
        case Frame::Type::record:
            ok = finishRecord(frame);
            break;
        case Frame::Type::list: {
            // A list that collected in a spill is held twice while it moves into its final place.
            const std::size_t moving = frame.spill != nullptr ? frame.index * frame.list->elementCost : 0;
            ok = !frame.failed && ctx_.hold(moving);
            if (ok) {
                frame.list->finish(frame.target, frame.spill, frame.reserved);
                ctx_.release(moving);
            } else if (frame.spill != nullptr) {
                frame.list->drop(frame.spill);
            }
            break;
        }
        case Frame::Type::map:
            ok = !frame.failed;
            break;
        case Frame::Type::root:
            return; // the parser closes no more containers than it opened
        }
        frames_.pop_back();
        valueRead(frames_.size() - 1, ok);
    }

    // Fields fail in declaration order: the first that failed or that is required and absent.
    bool finishRecord(Frame& frame) {
        const RecordOps& ops = *frame.record;
        if (frame.pending.empty() && !ops.required.anyNotIn(frame.found)) {
            return true;
        }
        for (std::size_t i = 0; i < ops.count; ++i) {
            for (auto& [field, failure] : frame.pending) {
                if (field == i) {
                    ctx_.bringBack(std::move(failure));
                    return false;
                }
            }
            if (ops.required.test(i) && !frame.found.test(i)) {
                ctx_.fail(DecodeError::Kind::missingKey, ops.fields[i].name);
                return false;
            }
        }
        return true;
    }

    void pushParsed(Frame& frame, const Token& token) {
        if (token.startsContainer()) {
            ++frame.depth;
            return;
        }
        build(frame, [&] {
            switch (token.kind) {
            case Token::Kind::null:
                stack_->push_null();
                return;
            case Token::Kind::boolean:
                stack_->push_bool(token.flag);
                return;
            case Token::Kind::integer:
                stack_->push_int64(token.integer);
                return;
            case Token::Kind::unsignedInteger:
                stack_->push_uint64(token.unsignedInteger);
                return;
            case Token::Kind::number:
                stack_->push_double(token.number);
                return;
            case Token::Kind::text:
                stack_->push_string(boost::json::string_view(token.text.data(), token.text.size()));
                return;
            case Token::Kind::listStart:
            case Token::Kind::objectStart:
                return;
            }
        });
    }

    // One step of building the parsed copy of the innermost frame. A copy that grows past what the
    // reading may hold is given up at once (its memory given back) and the rest of its value is
    // only walked through.
    template <class Step>
    void build(Frame& frame, Step step) {
        if (frame.abandoned) {
            return;
        }
        try {
            step();
        } catch (const HeldMemory::LimitPassed&) {
            frame.abandoned = true;
            stack_.emplace(boost::json::storage_ptr(&heldMemory_));
            parsedStorage_.release();
        }
    }

    const char* textBegin_;
    std::size_t textSize_;
    std::size_t position_ = 0;
    ReadContext& ctx_;
    // The open containers; a shallow document (a stream message, most answers) needs no block of
    // its own for them.
    boost::container::small_vector<Frame, 8> frames_;
    bool rootDone_ = false;
    bool rootRead_ = false;
    std::string text_;   // the parts of a string or key cut by an escape or a chunk
    std::string number_; // the parts of a number cut by a chunk
    // The parsed copy of one value with a reader of its own, released once it has been read. All
    // it takes beyond the small buffer, the stack it is built on included, counts.
    HeldMemory heldMemory_;
    unsigned char parsedBuffer_[4096];
    boost::json::monotonic_resource parsedStorage_;
    std::optional<boost::json::value_stack> stack_;
};

ReadContext& contextOf(DocumentReader& reader) {
    return reader.context();
}

Taken openList(DocumentReader& reader, const ListOps& ops, void* list) {
    return reader.openList(ops, list);
}

Taken openMap(DocumentReader& reader, const MapOps& ops, void* map) {
    return reader.openMap(ops, map);
}

Taken openRecord(DocumentReader& reader, const RecordOps& ops, void* record) {
    return reader.openRecord(ops, record);
}

Taken openParsed(DocumentReader& reader, ParsedReadFn read, void* target) {
    return reader.openParsed(read, target);
}

boost::json::value parsedScalar(const Token& token) {
    switch (token.kind) {
    case Token::Kind::boolean:
        return token.flag;
    case Token::Kind::integer:
        return token.integer;
    case Token::Kind::unsignedInteger:
        return token.unsignedInteger;
    case Token::Kind::number:
        return token.number;
    case Token::Kind::text:
        return boost::json::string(boost::json::string_view(token.text.data(), token.text.size()));
    case Token::Kind::null:
    case Token::Kind::listStart:
    case Token::Kind::objectStart:
        break;
    }
    return nullptr;
}

std::optional<DecodeError> readDocument(std::string_view text, SlotFn root, void* target, ReadContext& ctx) {
    boost::json::parse_options options;
    options.max_depth = maxDocumentDepth;
    boost::json::basic_parser<DocumentReader> parser(options, text, root, target, ctx);
    boost::system::error_code ec;
    const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    if (!ec && used < text.size()) {
        ec = boost::json::error::extra_data;
    }
    if (ec) {
        return DecodeError(DecodeError::Kind::invalidJSON, {}, {}, ec.message());
    }
    if (!parser.handler().succeeded()) {
        return ctx.takeError();
    }
    return std::nullopt;
}

} // namespace orvane::records::detail
