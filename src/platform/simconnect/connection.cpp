// The connection machinery behind the SimConnect_* operations: data definitions, standing
// requests and their periods, packing of untagged and tagged data, client events and groups,
// system-event subscriptions and the message queue. The simulator itself is a Backend.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/simconnect/backend.h"
#include "platform/simconnect/simconnect.h"
#include "platform/simconnect/tables.h"

namespace sc {
namespace {

// Keeps one Connection per open handle, which owns a Backend, the client's tables, the standing
// requests and an Outbox of records. The exported calls look up the handle, take the next send id
// and then change those tables or answer at once, and they report most problems as queued
// exception records with S_OK. SimConnect_CallDispatch drives everything: it advances the backend,
// which calls back into the Connection as its BackendListener, lets frame answer the standing
// requests that are due, and then hands the queued batch to the client's callback. Records are
// built in 64-bit word buffers that are recycled from one dispatch to the next. A handle closed
// inside its own callback is kept in closing until that dispatch unwinds. record_version is
// stamped into every record header and into the open record's interface version.
constexpr std::uint32_t record_version = 1;
// Length of one Period::second period in milliseconds of the platform tick count; frame advances
// next_second_ms by this amount.
constexpr std::uint64_t second_ms = 1000;

// Name of the backend that the next SimConnect_Open passes to make_backend. select_backend resets
// it to builtin on null. It is read only at open, so changing it leaves open connections on their
// own backend.
std::string selected = "builtin";

// One record in the queue. 64-bit words, so every record (and every double at an 8-byte offset
// of its data) is aligned.
struct Message {
    // Storage in 8-byte units; new_record sizes it to the record size rounded up to a multiple of
    // 8.
    std::vector<std::uint64_t> words;
    // Exact byte size of the record before rounding; this is the size the dispatch callback
    // receives.
    std::uint32_t size = 0;
    // Views the start of the buffer as the record header; the pointer is valid only until recycle
    // moves the words away.
    const Recv* recv() const { return reinterpret_cast<const Recv*>(words.data()); }
};

// The records waiting for the next dispatch, and what the records already delivered leave
// behind (their buffers, the storage of the last batch) for the next ones: once a flight has
// settled, queueing and delivering its records allocates nothing.
struct Outbox {
    // Records queued since the last take, in the order they were built.
    std::vector<Message> queue;
    std::vector<Message> idle;                      // empty, with the capacity of an earlier batch
    std::vector<std::vector<std::uint64_t>> spare;  // buffers of delivered records

    // The queue as it stands, to be delivered; the queue starts again empty.
    std::vector<Message> take()
    {
        std::vector<Message> batch = std::move(queue);
        // Hands the queue the storage that recycle parked in idle, so the next batch reuses that
        // capacity. The idle.clear() leaves the moved-from vector in a known empty state.
        queue = std::move(idle);
        queue.clear();
        idle.clear();
        return batch;
    }

    // Returns a delivered batch. Each record's buffer goes to spare for new_record, and the batch
    // vector replaces idle when it has more capacity, so the larger storage is kept. It must run
    // only after the callback has finished reading the records.
    void recycle(std::vector<Message>& batch)
    {
        for (Message& m : batch) spare.push_back(std::move(m.words));
        batch.clear();
        if (batch.capacity() > idle.capacity()) idle.swap(batch);
    }
};

// Builds a zeroed record of type R with extra_bytes of trailing data, appends it to the queue and
// returns a pointer into it. Example: a 24-byte R with 10 extra bytes is 34 bytes, stored in 5
// words (40 bytes) with size 34. The pointer survives the push_back because moving a vector keeps
// its heap buffer; callers fill the record right away.
template <class R>
R* new_record(Outbox& out, RecvKind kind, std::size_t extra_bytes)
{
    std::size_t size = sizeof(R) + extra_bytes;
    Message m;
    if (!out.spare.empty()) {
        m.words = std::move(out.spare.back());
        out.spare.pop_back();
    }
    // assign reuses a spare buffer's capacity and zero-fills it, so trailing data and padding
    // start as zeros.
    m.words.assign((size + 7) / 8, 0);  // zero-filled
    m.size = static_cast<std::uint32_t>(size);
    // Placement-new value-initializes the header before the common fields are set.
    R* r = new (m.words.data()) R{};
    r->size = m.size;
    r->version = record_version;
    r->kind = kind;
    out.queue.push_back(std::move(m));
    return r;
}

// Upper-cases ASCII through unsigned char so bytes above 127 never reach toupper as negative
// values. Event names and station codes are upper-cased before lookup.
std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The fixed-size string types and the variable-length one; init_position is not text.
bool is_text(DataType t)
{
    switch (t) {
    case DataType::string8:
    case DataType::string32:
    case DataType::string64:
    case DataType::string128:
    case DataType::string256:
    case DataType::string260:
    case DataType::stringv: return true;
    default: return false;
    }
}

// Accepts every value from zero up to init_position's, so any numeric value after it is refused
// with invalid_data_type.
bool valid_type(DataType t) { return static_cast<std::uint32_t>(t) <= static_cast<std::uint32_t>(DataType::init_position); }

// One entry added by AddToDataDefinition. The order of entries is the layout of untagged data, and
// tagged ids are searched in that order.
struct Datum {
    std::string variable;
    std::string unit;
    DataType type;
    float epsilon;
    // Tag used in tagged reads and writes; a datum with unused as its tag is left out of tagged
    // answers.
    std::uint32_t datum_id;
    std::optional<int> var;  // null: the backend does not know it; packs as zeros
};

struct Definition {
    std::vector<Datum> datums;
};

struct Request {
    DefinitionId define_id;
    ObjectId object;  // resolved: never object_id_user
    Period period;
    std::uint32_t flags;
    // Counted in periods: the first answer comes at period origin, then one every interval+1
    // periods. A limit of 0 puts no bound on the number of answers.
    std::uint32_t origin, interval, limit;
    std::uint64_t periods = 0;  // periods that have begun
    // Clock time at which the next second period begins. It starts at the time of the request, so
    // a per-second request is due at the first dispatch after it.
    std::uint64_t next_second_ms = 0;
    // Answers actually sent; a changed-only answer with nothing new is not counted.
    std::uint32_t sent = 0;
    // last is only meaningful while has_last is set; answer clears the flag when the definition's
    // datum count no longer matches.
    bool has_last = false;
    std::vector<std::vector<std::byte>> last;  // per datum, the value last sent
};

struct ClientEvent {
    std::string sim_name;       // empty: a private event of the client
    std::optional<int> event;   // the backend's id
    // Set by AddClientEventToNotificationGroup; without a group, sim events are not reported to
    // the client.
    std::optional<GroupId> group;
};

// Values packed per datum, then assembled untagged or tagged.
using Packed = std::vector<std::vector<std::byte>>;

// Appends the raw bytes of v in host order; memcpy means the destination needs no alignment.
template <class T>
void put(std::vector<std::byte>& out, T v)
{
    std::byte b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
}

// Clamps rather than overflowing: to_int<int32_t>(3e9) gives 2147483647, -5.7 gives -5, and NaN or
// infinity gives 0.
template <class I>
I to_int(double v)
{
    // Truncation, as a cast does, but defined for values out of range and for NaN.
    if (!std::isfinite(v)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    // For int64 the max rounds up to 2^63 as a double, so v >= hi catches every value the cast
    // could not hold.
    constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
    if (v <= lo) return std::numeric_limits<I>::min();
    if (v >= hi) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// Fixed string types take exactly their size, truncated so that at least one zero byte remains: a
// 10-character text as string8 packs 7 characters and a zero. stringv takes the whole text plus a
// zero, padded to a multiple of 4: 5 characters take 8 bytes and 8 characters take 12.
void put_text(std::vector<std::byte>& out, const std::string& text, DataType t)
{
    std::size_t size = data_type_size(t);
    std::size_t n;
    if (t == DataType::stringv) {
        n = text.size();
        size = (n + 1 + 3) / 4 * 4;
    } else {
        n = std::min(text.size(), size - 1);
    }
    std::size_t at = out.size();
    out.resize(at + size, std::byte{0});
    std::memcpy(out.data() + at, text.data(), n);
}

// `b` holds at least data_type_size(t) bytes.
double as_double(const std::byte* b, DataType t)
{
    // Only the numeric types are read; text and init_position read as 0, so epsilon comparisons
    // never apply to them.
    switch (t) {
    case DataType::int32: { std::int32_t v; std::memcpy(&v, b, 4); return v; }
    case DataType::int64: { std::int64_t v; std::memcpy(&v, b, 8); return static_cast<double>(v); }
    case DataType::float32: { float v; std::memcpy(&v, b, 4); return v; }
    case DataType::float64: { double v; std::memcpy(&v, b, 8); return v; }
    default: return 0.0;
    }
}

}  // namespace

// Byte size of a datum in untagged data. stringv has no fixed size and reports 0; untagged writes
// refuse it for that reason, and tagged writes treat it as a size mismatch.
std::uint32_t data_type_size(DataType t)
{
    switch (t) {
    case DataType::int32: return 4;
    case DataType::int64: return 8;
    case DataType::float32: return 4;
    case DataType::float64: return 8;
    case DataType::string8: return 8;
    case DataType::string32: return 32;
    case DataType::string64: return 64;
    case DataType::string128: return 128;
    case DataType::string256: return 256;
    case DataType::string260: return 260;
    case DataType::stringv: return 0;
    case DataType::init_position: return sizeof(InitPosition);
    }
    // Reached only for values outside the enumerators.
    return 0;
}

void select_backend(const char* name) { selected = name ? name : "builtin"; }
const char* selected_backend() { return selected.c_str(); }

// One client session. It is also the listener the backend reports into during advance, so system
// events, sim events and quit become records in the same Outbox as the data answers.
struct Connection final : BackendListener {
    std::string backend_name;
    std::unique_ptr<Backend> backend;
    Outbox out;
    // Kept between answers so that their buffers are reused: a standing request answered every
    // frame allocates nothing once it has run once. Requests by type have their own: a definition
    // of another length would resize the standing requests' buffers away.
    Packed values_scratch;
    Packed type_values_scratch;
    // Assembled payload of one answer; send_data copies it into the record before the buffer is
    // reused.
    std::vector<std::byte> data_scratch;
    // The data, event and weather calls each take the next id before doing their work; an
    // exception record carries the id that is current when it is queued.
    std::uint32_t send_id = 0;
    // Set once by quit. After that, usable refuses the handle and dispatch only delivers what is
    // already queued.
    bool quit_received = false;
    bool closed = false;
    // Depth of running CallDispatch calls on this connection; Close keeps the object alive while
    // this is above zero.
    int dispatching = 0;

    std::map<DefinitionId, Definition> definitions;
    std::map<RequestId, Request> requests;  // standing requests, answered in id order
    std::map<ClientEventId, ClientEvent> events;
    // Maps a group to its priority; a group first seen in AddClientEventToNotificationGroup gets
    // group_priority_default.
    std::map<GroupId, std::uint32_t> group_priority;
    std::vector<std::pair<ClientEventId, SystemEvent>> subscriptions;  // in subscription order

    // Pre-increment, so the first call gets id 1 and 0 means nothing has been sent yet.
    std::uint32_t next_send_id() { return ++send_id; }

    // Queues an exception tied to the latest send id. The calls below pass the position of the
    // offending argument as index, counting the handle as 0: for example 4 for the type in
    // AddToDataDefinition.
    void exception(ExceptionCode code, std::uint32_t index = unused)
    {
        auto* r = new_record<RecvException>(out, RecvKind::exception, 0);
        r->exception = code;
        r->send_id = send_id;
        r->index = index;
    }

    // Queues an event record; system events pass unused as the group.
    void event(GroupId group, ClientEventId id, std::uint32_t data)
    {
        auto* r = new_record<RecvEvent>(out, RecvKind::event, 0);
        r->group_id = group;
        r->event_id = id;
        r->data = data;
    }

    // BackendListener
    void system_event(SystemEvent e) override
    {
        if (quit_received) return;
        // Each subscription to e yields one event record with no group and data 0, in subscription
        // order.
        for (const auto& [id, sub] : subscriptions)
            if (sub == e) event(unused, id, 0);
    }

    void sim_event(int ev, std::uint32_t data) override
    {
        if (quit_received) return;
        // Reported through the client's notification groups, highest priority (lowest number)
        // first.
        std::vector<std::pair<std::uint32_t, ClientEventId>> order;
        for (const auto& [id, ce] : events) {
            // Only client events mapped to this backend id and placed in a group are reported; a
            // group without a priority entry counts as default.
            if (ce.event != ev || !ce.group) continue;
            auto p = group_priority.find(*ce.group);
            order.emplace_back(p == group_priority.end() ? group_priority_default : p->second, id);
        }
        // stable_sort keeps events of equal priority in client event id order, because the map is
        // walked in id order. Example: id 7 in a group of priority 2 and id 3 in a group of
        // priority 1 are reported as 3, then 7.
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // operator[] inserts nothing here, since each id came from events and has its group set.
        for (const auto& [prio, id] : order) event(*events[id].group, id, data);
    }

    void quit() override
    {
        // Only the first quit queues a record; later ones are ignored.
        if (quit_received) return;
        quit_received = true;
        new_record<RecvQuit>(out, RecvKind::quit, 0);
    }

    ObjectId resolve(ObjectId object) const
    {
        // Maps object_id_user to the backend's current user object; other ids pass through
        // unchecked.
        return object == object_id_user ? backend->user_object() : object;
    }

    // The datums of a definition read from one object, one packed value each, into `out`
    // (whose buffers are reused).
    void read_definition(const Definition& def, ObjectId object, Packed& out)
    {
        // resize keeps the existing inner buffers, so the clear and appends below reuse their
        // capacity.
        out.resize(def.datums.size());
        for (std::size_t i = 0; i < def.datums.size(); ++i) {
            const Datum& d = def.datums[i];
            auto& b = out[i];
            b.clear();
            if (d.type == DataType::init_position) {
                // init_position cannot be read: it packs as a zeroed InitPosition of full size, so
                // later datums keep their offsets.
                b.resize(sizeof(InitPosition), std::byte{0});
            } else if (is_text(d.type)) {
                put_text(b, d.var ? backend->read_text(*d.var, object) : std::string{}, d.type);
            } else {
                // A datum the backend does not know reads as 0, or as empty text, and still takes
                // its full size.
                double v = d.var ? backend->read(*d.var, object) : 0.0;
                switch (d.type) {
                case DataType::int32: put(b, to_int<std::int32_t>(v)); break;
                case DataType::int64: put(b, to_int<std::int64_t>(v)); break;
                case DataType::float32: put(b, static_cast<float>(v)); break;
                // float64, and any other numeric case that reaches here, packs as a double.
                default: put(b, v); break;
                }
            }
        }
    }

    // Queues one data record with the payload right after the header. The by-type record converts
    // to a RecvSimObjectData pointer, so the common fields are filled through that base pointer.
    void send_data(RecvKind kind, RequestId request_id, DefinitionId define_id, ObjectId object,
                   std::uint32_t flags, std::uint32_t entry, std::uint32_t out_of,
                   const std::vector<std::byte>& data, std::uint32_t count)
    {
        RecvSimObjectData* r;
        if (kind == RecvKind::simobject_data_bytype)
            r = new_record<RecvSimObjectDataByType>(out, kind, data.size());
        else
            r = new_record<RecvSimObjectData>(out, kind, data.size());
        r->request_id = request_id;
        r->object_id = object;
        r->define_id = define_id;
        r->flags = flags;
        r->entry_number = entry;
        r->out_of = out_of;
        // Number of datums in the payload: all of them when untagged, only those included when
        // tagged.
        r->define_count = count;
        if (!data.empty()) std::memcpy(r + 1, data.data(), data.size());
    }

    // Whether datum i of a changed-only request differs from what was sent last.
    static bool changed(const Request& rq, const Datum& d, std::size_t i,
                        const std::vector<std::byte>& now)
    {
        // With nothing sent yet, every datum counts as changed.
        if (!rq.has_last) return true;
        const auto& before = rq.last[i];
        // Identical bytes are never a change, even with epsilon 0.
        if (before == now) return false;
        // epsilon only loosens numeric comparisons: with epsilon 0.5 and 10.0 last sent, 10.4 is
        // no change but 10.6 is. Text and positions change on any byte difference.
        if (d.epsilon > 0.0f && !is_text(d.type) && d.type != DataType::init_position)
            return std::fabs(as_double(now.data(), d.type) - as_double(before.data(), d.type)) > d.epsilon;
        return true;
    }

    // One answer of a standing request, if there is anything to send.
    bool answer(RequestId id, Request& rq)
    {
        auto def_it = definitions.find(rq.define_id);
        if (def_it == definitions.end()) return false;
        const Definition& def = def_it->second;
        if (!backend->object_exists(rq.object)) return false;
        Packed& values = values_scratch;
        read_definition(def, rq.object, values);
        // A definition that was cleared and rebuilt with another datum count makes the stored
        // values incomparable, so this answer is treated as the first.
        if (rq.has_last && rq.last.size() != values.size()) rq.has_last = false;  // redefined
        bool only_changed = (rq.flags & data_request_flag_changed) != 0;
        bool tagged = (rq.flags & data_request_flag_tagged) != 0;

        std::vector<std::byte>& data = data_scratch;
        data.clear();
        std::uint32_t count = 0;
        if (tagged) {
            for (std::size_t i = 0; i < def.datums.size(); ++i) {
                const Datum& d = def.datums[i];
                if (d.datum_id == unused || !d.var) continue;  // a tag needs a known datum
                if (only_changed && !changed(rq, d, i, values[i])) continue;
                // Each tagged entry is a 4-byte datum id followed by the value: an int32 datum and
                // a float64 datum make 4+4+4+8 = 20 bytes.
                put(data, d.datum_id);
                data.insert(data.end(), values[i].begin(), values[i].end());
                ++count;
            }
            // A tagged request without changed-only still sends a record, empty when no datum
            // qualifies.
            if (count == 0 && only_changed) return false;
        } else {
            // Untagged answers are all or nothing: one changed datum sends the whole block, and
            // the loop stops at the first change found.
            bool any = !only_changed;
            for (std::size_t i = 0; i < def.datums.size() && !any; ++i)
                any = changed(rq, def.datums[i], i, values[i]);
            if (!any) return false;
            for (const auto& v : values) data.insert(data.end(), v.begin(), v.end());
            count = static_cast<std::uint32_t>(values.size());
        }
        if (only_changed) {
            // Remember what was sent; a datum within epsilon keeps its older value, so a slow
            // drift still shows once it adds up.
            if (!rq.has_last) {
                rq.last = values;
                rq.has_last = true;
            } else {
                for (std::size_t i = 0; i < def.datums.size(); ++i)
                    if (changed(rq, def.datums[i], i, values[i])) rq.last[i] = values[i];
            }
        }
        // The answer to a standing request is always entry 1 of 1.
        send_data(RecvKind::simobject_data, id, rq.define_id, rq.object, rq.flags, 1, 1, data,
                  count);
        return true;
    }

    // One visual frame: every standing request whose period has come.
    void frame(std::uint64_t now_ms)
    {
        // Walks requests in id order and erases finished ones in place; erase returns the next
        // iterator, so the increment is skipped then.
        for (auto it = requests.begin(); it != requests.end();) {
            Request& rq = it->second;
            bool due = false;
            std::uint64_t period_index = 0;
            switch (rq.period) {
            case Period::never: break;
            case Period::once:
            case Period::visual_frame:
            case Period::sim_frame:
                // These periods advance by one per dispatch. period_index is the count before this
                // dispatch, so the first period is 0.
                period_index = rq.periods++;
                due = true;
                break;
            case Period::second:
                if (now_ms >= rq.next_second_ms) {
                    // A long gap between two dispatches still makes one answer only.
                    period_index = rq.periods;
                    // Steps past every missed second. Example: with next_second_ms at 1000 and now
                    // at 4500, next becomes 5000 and periods grows by 4, with one answer tested
                    // against the first index only.
                    while (now_ms >= rq.next_second_ms) {
                        rq.next_second_ms += second_ms;
                        ++rq.periods;
                    }
                    due = true;
                }
                break;
            }
            // Example: origin 2 and interval 1 answer periods 2, 4 and 6; interval 0 answers every
            // period from the origin on.
            if (due && period_index >= rq.origin &&
                (period_index - rq.origin) % (std::uint64_t{rq.interval} + 1) == 0) {
                if (answer(it->first, rq)) ++rq.sent;
                // A once request ends at the first period that passes the origin test, whether or
                // not anything was sent; limit counts only answers that were sent.
                if (rq.period == Period::once || (rq.limit != 0 && rq.sent >= rq.limit)) {
                    it = requests.erase(it);
                    continue;
                }
            }
            ++it;
        }
    }
};

namespace {

// Every open connection. Handles are Connection addresses looked up here, so a closed or foreign
// handle is simply not found.
std::vector<std::unique_ptr<Connection>> live;
std::vector<std::unique_ptr<Connection>> closing;  // closed inside their own dispatch

Connection* find(Handle h)
{
    // A null handle finds nothing; otherwise the search is linear by address.
    if (!h) return nullptr;
    for (auto& c : live)
        if (c.get() == h) return c.get();
    return nullptr;
}

// A connection that can still talk to its simulator.
Connection* usable(Handle h)
{
    Connection* c = find(h);
    // A connection that has received quit is refused by every call that goes through usable.
    return c && !c->quit_received ? c : nullptr;
}

}  // namespace

// Counts live connections and closed ones still held by a running dispatch.
std::size_t connections_held() { return live.size() + closing.size(); }

ConnectionTables connection_tables(Handle handle)
{
    ConnectionTables t;
    Connection* c = find(handle);
    // For an unknown handle the counts stay as ConnectionTables is default-constructed.
    if (!c) return t;
    t.definitions = c->definitions.size();
    for (const auto& [id, d] : c->definitions) t.datums += d.datums.size();
    t.requests = c->requests.size();
    t.events = c->events.size();
    t.groups = c->group_priority.size();
    t.subscriptions = c->subscriptions.size();
    t.queued = c->out.queue.size();
    return t;
}

}  // namespace sc

using namespace sc;

// Creates the backend named by select_backend and opens it with the client name. It then queues an
// open record, so the first dispatch delivers that record. On failure the handle stays null and
// nothing is kept.
HRESULT SimConnect_Open(Handle* handle, const char* client_name, void*, std::uint32_t, void*,
                        std::uint32_t)
{
    if (!handle) return E_INVALIDARG;
    *handle = nullptr;
    std::string name = selected_backend();
    auto backend = make_backend(name);
    if (!backend) {
        log_once("simulator backend \"" + name + "\" is not available");
        return E_FAIL;
    }
    std::string client = client_name ? client_name : "";
    if (!backend->open(client)) return E_FAIL;

    auto c = std::make_unique<Connection>();
    c->backend_name = name;
    c->backend = std::move(backend);
    auto* r = new_record<RecvOpen>(c->out, RecvKind::open, 0);
    // snprintf truncates to the field and always writes a terminating zero.
    std::snprintf(r->application_name, sizeof r->application_name, "Skyvane %s simulator",
                  name.c_str());
    r->application_version_major = 1;
    r->interface_version = record_version;
    *handle = c.get();
    live.push_back(std::move(c));
    return S_OK;
}

// Removes the handle at once, so later calls on it fail, and closes the backend. The Connection is
// freed when c goes out of scope, unless a dispatch of it is running, in which case closing keeps
// it until that dispatch ends.
HRESULT SimConnect_Close(Handle handle)
{
    auto it = std::find_if(live.begin(), live.end(), [&](auto& c) { return c.get() == handle; });
    if (it == live.end()) return E_INVALIDARG;
    std::unique_ptr<Connection> c = std::move(*it);
    live.erase(it);
    c->closed = true;
    c->backend->close();
    if (c->dispatching > 0) closing.push_back(std::move(c));
    return S_OK;
}

HRESULT SimConnect_CallDispatch(Handle handle, DispatchProc proc, void* context)
{
    // Uses find rather than usable, so queued records, including the quit record, are still
    // delivered after quit.
    Connection* c = find(handle);
    if (!c) return E_INVALIDARG;
    if (!c->quit_received) {
        std::uint64_t now = platform::clock_tickcount_ms();
        // The backend advances first, so its events and a quit are queued before frame answers
        // requests; frame is skipped once quit has arrived.
        c->backend->advance(now, *c);
        if (!c->quit_received) c->frame(now);
    }
    // Records queued by the callback itself (answers to what it asks) wait for the next call.
    std::vector<Message> batch = c->out.take();
    // Raised around the callback so that a Close from inside it parks the connection instead of
    // freeing what this loop is using.
    ++c->dispatching;
    for (const Message& m : batch) {
        if (proc) proc(m.recv(), m.size, context);
        // After Close, the rest of the batch is dropped.
        if (c->closed) break;
    }
    --c->dispatching;
    // recycle runs only after every callback has returned, since it takes the records' buffers.
    c->out.recycle(batch);
    // Only the outermost dispatch frees a closed connection, and c must not be used after this.
    if (c->closed && c->dispatching == 0)
        std::erase_if(closing, [&](auto& p) { return p.get() == c; });
    return S_OK;
}

HRESULT SimConnect_GetLastSentPacketID(Handle handle, std::uint32_t* send_id)
{
    Connection* c = find(handle);
    // Uses find, so the last id can still be read after quit.
    if (!c || !send_id) return E_INVALIDARG;
    *send_id = c->send_id;
    return S_OK;
}

// Appends a datum to the definition and creates the definition on first use. A bad type is
// refused. An unknown variable is logged and reported as name_unrecognized, but it is still
// appended.
HRESULT SimConnect_AddToDataDefinition(Handle handle, DefinitionId define_id, const char* variable,
                                       const char* unit, DataType type, float epsilon,
                                       std::uint32_t datum_id)
{
    Connection* c = usable(handle);
    // Without a usable handle or a variable name, no id is taken and E_FAIL is returned. Errors
    // after this point come back as exception records with S_OK.
    if (!c || !variable) return E_FAIL;
    c->next_send_id();
    if (!valid_type(type)) {
        c->exception(ExceptionCode::invalid_data_type, 4);
        return S_OK;
    }
    Datum d{variable, unit ? unit : "", type, epsilon, datum_id, std::nullopt};
    if (type != DataType::init_position) {
        std::string error;
        // The lookup is told whether a text value is wanted.
        d.var = c->backend->find_variable(d.variable, d.unit, is_text(type), &error);
        if (!d.var) {
            log_once("simulator variable \"" + d.variable + "\" in \"" + d.unit +
                     "\" ignored: " + error);
            c->exception(ExceptionCode::name_unrecognized, 2);
        }
    }
    // Kept even when unknown, so the data layout the client expects does not shift.
    c->definitions[define_id].datums.push_back(std::move(d));
    return S_OK;
}

// Standing requests on this id stay stored. answer skips them until the id is defined again, and a
// new definition of another length resets their changed-only history.
HRESULT SimConnect_ClearDataDefinition(Handle handle, DefinitionId define_id)
{
    Connection* c = usable(handle);
    if (!c) return E_FAIL;
    c->next_send_id();
    c->definitions.erase(define_id);
    return S_OK;
}

HRESULT SimConnect_MapClientEventToSimEvent(Handle handle, ClientEventId event_id,
                                            const char* event_name)
{
    Connection* c = usable(handle);
    if (!c) return E_FAIL;
    c->next_send_id();
    // operator[] creates the entry, so remapping an id keeps its group but forgets the old backend
    // event.
    ClientEvent& ce = c->events[event_id];
    ce.sim_name = upper(event_name ? event_name : "");
    ce.event.reset();
    // An empty or null name leaves a private client event with no backend id.
    if (ce.sim_name.empty()) return S_OK;
    std::string error;
    ce.event = c->backend->find_event(ce.sim_name, &error);
    if (!ce.event) {
        log_once("simulator event \"" + ce.sim_name + "\" ignored: " + error);
        c->exception(ExceptionCode::name_unrecognized, 2);
    }
    return S_OK;
}

HRESULT SimConnect_AddClientEventToNotificationGroup(Handle handle, GroupId group_id,
                                                     ClientEventId event_id, bool)
{
    Connection* c = usable(handle);
    if (!c) return E_FAIL;
    c->next_send_id();
    // Creates the client event if missing, so an id can be grouped before it is mapped. An event
    // belongs to one group only, the last one given.
    c->events[event_id].group = group_id;
    // try_emplace keeps a priority that was already set for the group.
    c->group_priority.try_emplace(group_id, group_priority_default);
    return S_OK;
}

HRESULT SimConnect_SetNotificationGroupPriority(Handle handle, GroupId group_id,
                                                std::uint32_t priority)
{
    Connection* c = usable(handle);
    if (!c) return E_FAIL;
    c->next_send_id();
    // Creates the group if needed; sim_event sorts by this value, lowest first.
    c->group_priority[group_id] = priority;
    return S_OK;
}

HRESULT SimConnect_SubscribeToSystemEvent(Handle handle, ClientEventId event_id,
                                          const char* system_event_name)
{
    Connection* c = usable(handle);
    if (!c) return E_FAIL;
    c->next_send_id();
    // An unknown name queues name_unrecognized and leaves the subscriptions as they were.
    auto e = system_event_from_name(system_event_name ? system_event_name : "");
    if (!e) {
        log_once(std::string("system event \"") + (system_event_name ? system_event_name : "") +
                 "\" unknown");
        c->exception(ExceptionCode::name_unrecognized, 2);
        return S_OK;
    }
    // A second subscription of the same id replaces the first.
    std::erase_if(c->subscriptions, [&](const auto& s) { return s.first == event_id; });
    c->subscriptions.emplace_back(event_id, *e);
    return S_OK;
}

HRESULT SimConnect_RequestDataOnSimObject(Handle handle, RequestId request_id,
                                          DefinitionId define_id, ObjectId object_id,
                                          Period period, std::uint32_t flags, std::uint32_t origin,
                                          std::uint32_t interval, std::uint32_t limit)
{
    Connection* c = usable(handle);
    if (!c) return E_FAIL;
    c->next_send_id();
    // Period::never cancels the request id and succeeds even if no such request exists.
    if (period == Period::never) {
        c->requests.erase(request_id);
        return S_OK;
    }
    if (!c->definitions.count(define_id)) {
        c->exception(ExceptionCode::unrecognized_id, 2);
        return S_OK;
    }
    // The stored request keeps the resolved object, so a later change of the user object does not
    // move it.
    ObjectId object = c->resolve(object_id);
    if (!c->backend->object_exists(object)) {
        c->exception(ExceptionCode::object_unknown, 3);
        return S_OK;
    }
    // Value-initialized, so periods, sent and has_last start from zero.
    Request rq{};
    rq.define_id = define_id;
    rq.object = object;
    rq.period = period;
    rq.flags = flags;
    rq.origin = origin;
    rq.interval = interval;
    rq.limit = limit;
    rq.next_second_ms = platform::clock_tickcount_ms();
    // Replacing the entry also drops the earlier request's changed-only history.
    c->requests[request_id] = std::move(rq);  // a request id asked again starts afresh
    return S_OK;
}

// Answers at once rather than at dispatch: one untagged record per object found, numbered 1 to n
// of n. Finding no object queues nothing. The user type returns only the user object and ignores
// the radius.
HRESULT SimConnect_RequestDataOnSimObjectType(Handle handle, RequestId request_id,
                                              DefinitionId define_id, std::uint32_t radius_m,
                                              SimObjectType type)
{
    Connection* c = usable(handle);
    if (!c) return E_FAIL;
    c->next_send_id();
    auto def = c->definitions.find(define_id);
    if (def == c->definitions.end()) {
        c->exception(ExceptionCode::unrecognized_id, 2);
        return S_OK;
    }
    if (radius_m > max_type_request_radius_m) {
        c->exception(ExceptionCode::out_of_bounds, 3);
        return S_OK;
    }
    std::vector<ObjectId> found = type == SimObjectType::user
                                      ? std::vector<ObjectId>{c->backend->user_object()}
                                      : c->backend->objects(type, radius_m);
    auto n = static_cast<std::uint32_t>(found.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        // Uses its own scratch so the standing requests' buffers keep their sizes.
        Packed& values = c->type_values_scratch;
        c->read_definition(def->second, found[i], values);
        std::vector<std::byte>& data = c->data_scratch;
        data.clear();
        for (const auto& v : values) data.insert(data.end(), v.begin(), v.end());
        c->send_data(RecvKind::simobject_data_bytype, request_id, define_id, found[i],
                     data_request_flag_default, i + 1, n, data,
                     static_cast<std::uint32_t>(values.size()));
    }
    return S_OK;
}

namespace {

// Applies one value of datum d from `bytes` (the datum's size); false when refused.
bool write_datum(Connection* c, const Datum& d, ObjectId object, const std::byte* bytes)
{
    if (d.type == DataType::init_position) {
        InitPosition p;
        std::memcpy(&p, bytes, sizeof p);
        // Every coordinate and angle must be finite, or the position is refused without calling
        // the backend.
        for (double v : {p.latitude, p.longitude, p.altitude, p.pitch, p.bank, p.heading})
            if (!std::isfinite(v)) return false;
        return c->backend->set_initial_position(object, p);
    }
    if (!d.var) return true;  // reported when it was defined
    // Text cannot be written and is always refused.
    if (is_text(d.type)) return false;
    double v = as_double(bytes, d.type);
    // A NaN or infinite value is refused before it reaches the backend.
    if (!std::isfinite(v)) return false;
    std::string error;
    if (!c->backend->write(*d.var, object, v, &error)) {
        log_once("simulator variable \"" + d.variable + "\" not written: " + error);
        return false;
    }
    return true;
}

}  // namespace

// Writes values from the client's buffer to one object. Tagged data is a run of 4-byte id and
// value pairs within unit_size. Untagged data is array_count blocks, each laid out as the
// definition. A refused value does not stop the others, and a single data_error is queued at the
// end.
HRESULT SimConnect_SetDataOnSimObject(Handle handle, DefinitionId define_id, ObjectId object_id,
                                      std::uint32_t flags, std::uint32_t array_count,
                                      std::uint32_t unit_size, const void* data)
{
    Connection* c = usable(handle);
    if (!c || !data) return E_FAIL;
    c->next_send_id();
    auto def_it = c->definitions.find(define_id);
    if (def_it == c->definitions.end()) {
        c->exception(ExceptionCode::unrecognized_id, 1);
        return S_OK;
    }
    const Definition& def = def_it->second;
    ObjectId object = c->resolve(object_id);
    if (!c->backend->object_exists(object)) {
        c->exception(ExceptionCode::object_unknown, 2);
        return S_OK;
    }
    const auto* bytes = static_cast<const std::byte*>(data);
    bool refused = false;

    if (flags & data_set_flag_tagged) {
        std::size_t at = 0;
        // Example: an int32 datum tagged 5 and a float64 datum tagged 9 need unit_size 20, and
        // fewer than 4 bytes left over are ignored. An unknown id or a value running past
        // unit_size stops with size_mismatch, after the values before it were already written.
        while (at + 4 <= unit_size) {
            std::uint32_t id;
            std::memcpy(&id, bytes + at, 4);
            at += 4;
            // When datum ids repeat, the first datum in definition order wins.
            auto d = std::find_if(def.datums.begin(), def.datums.end(),
                                  [&](const Datum& x) { return x.datum_id == id; });
            std::size_t n = d == def.datums.end() ? 0 : data_type_size(d->type);
            if (n == 0 || at + n > unit_size) {
                c->exception(ExceptionCode::size_mismatch, 6);
                return S_OK;
            }
            refused |= !write_datum(c, *d, object, bytes + at);
            at += n;
        }
    } else {
        std::size_t block = 0;
        for (const Datum& d : def.datums) {
            if (data_type_size(d.type) == 0) {  // stringv: no fixed layout to write
                c->exception(ExceptionCode::invalid_data_type, 6);
                return S_OK;
            }
            block += data_type_size(d.type);
        }
        // Example: an int32 datum plus a float64 datum make a 12-byte block. unit_size must then
        // be exactly 12, and the buffer must hold array_count times 12 bytes, each block applied
        // in turn to the same object.
        if (array_count == 0 || unit_size != block) {
            c->exception(ExceptionCode::size_mismatch, 5);
            return S_OK;
        }
        for (std::uint32_t k = 0; k < array_count; ++k) {
            const std::byte* at = bytes + std::size_t{k} * unit_size;
            for (const Datum& d : def.datums) {
                refused |= !write_datum(c, d, object, at);
                at += data_type_size(d.type);
            }
        }
    }
    if (refused) c->exception(ExceptionCode::data_error, 6);
    return S_OK;
}

HRESULT SimConnect_TransmitClientEvent(Handle handle, ObjectId object_id, ClientEventId event_id,
                                       std::uint32_t data, GroupId, std::uint32_t)
{
    // The priority decides which notification groups see the event before the simulator does;
    // the program transmits at the highest priority, above every group, so it sees nothing of
    // its own events, and the group argument needs no further meaning here.
    Connection* c = usable(handle);
    if (!c) return E_FAIL;
    c->next_send_id();
    // Only ids created by mapping or grouping are known; an id that was grouped but never mapped
    // has no backend event.
    auto it = c->events.find(event_id);
    if (it == c->events.end()) {
        c->exception(ExceptionCode::unrecognized_id, 2);
        return S_OK;
    }
    if (!it->second.event) return S_OK;  // unknown name, reported when it was mapped
    ObjectId object = c->resolve(object_id);
    if (!c->backend->object_exists(object)) {
        c->exception(ExceptionCode::object_unknown, 1);
        return S_OK;
    }
    std::string error;
    // A backend refusal is reported as an unrecognized name at the event id's position.
    if (!c->backend->transmit(*it->second.event, object, data, &error)) {
        log_once("simulator event \"" + it->second.sim_name + "\" ignored: " + error);
        c->exception(ExceptionCode::name_unrecognized, 2);
    }
    return S_OK;
}

// Finds a zero-terminated string inside a received record of size bytes and returns it with the
// padded length to step past it: a 4-character string plus its zero is 5 bytes, padded to an
// advance of 8.
HRESULT SimConnect_RetrieveString(const Recv* msg, std::uint32_t size, const void* string_start,
                                  const char** text, std::uint32_t* advance)
{
    if (!msg || !string_start || !text || !advance) return E_INVALIDARG;
    const char* begin = reinterpret_cast<const char*>(msg);
    const char* end = begin + size;
    const char* s = static_cast<const char*>(string_start);
    // The string must start inside the record.
    if (s < begin || s >= end) return E_FAIL;
    const void* zero = std::memchr(s, 0, static_cast<std::size_t>(end - s));
    // A string with no zero byte before the record's end fails.
    if (!zero) return E_FAIL;
    std::size_t len = static_cast<std::size_t>(static_cast<const char*>(zero) - s);
    // The advance is clipped to the record's end.
    std::size_t taken = std::min<std::size_t>((len + 1 + 3) / 4 * 4, static_cast<std::size_t>(end - s));
    *text = s;
    *advance = static_cast<std::uint32_t>(taken);
    return S_OK;
}

namespace {

// Queues a weather record with the text and its zero byte after the header. When no text came
// back, it queues an exception with no argument index instead.
void observation(Connection* c, RequestId request_id, const std::optional<std::string>& metar)
{
    if (!metar) {
        c->exception(ExceptionCode::weather_unable_to_get_observation);
        return;
    }
    auto* r = new_record<RecvWeatherObservation>(c->out, RecvKind::weather_observation,
                                                 metar->size() + 1);
    r->request_id = request_id;
    std::memcpy(reinterpret_cast<char*>(r + 1), metar->c_str(), metar->size() + 1);
}

}  // namespace

HRESULT SimConnect_WeatherRequestObservationAtNearestStation(Handle handle, RequestId request_id,
                                                             float latitude_deg,
                                                             float longitude_deg)
{
    Connection* c = usable(handle);
    if (!c) return E_FAIL;
    c->next_send_id();
    std::optional<std::string> metar;
    // Non-finite coordinates skip the backend and report the same exception as when no station is
    // found.
    if (std::isfinite(latitude_deg) && std::isfinite(longitude_deg))
        metar = c->backend->metar_nearest(latitude_deg, longitude_deg);
    observation(c, request_id, metar);
    return S_OK;
}

HRESULT SimConnect_WeatherRequestObservationAtStation(Handle handle, RequestId request_id,
                                                      const char* icao)
{
    Connection* c = usable(handle);
    if (!c) return E_FAIL;
    c->next_send_id();
    // The station code is upper-cased, and a null code becomes empty, before lookup.
    observation(c, request_id, c->backend->metar_at(upper(icao ? icao : "")));
    return S_OK;
}
