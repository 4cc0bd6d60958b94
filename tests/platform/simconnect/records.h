#pragma once
// Received records copied out of the receive callback, for tests to look at afterwards.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/simconnect/simconnect.h"

namespace sctest {

// One record, 8-byte aligned like the original.
struct Got {
    std::vector<std::uint64_t> words;
    std::uint32_t size;
    const sc::Recv* recv() const { return reinterpret_cast<const sc::Recv*>(words.data()); }
    sc::RecvKind kind() const { return recv()->kind; }
    template <class R>
    const R& as() const { return *static_cast<const R*>(recv()); }
};

// Receive callback; the context is a std::vector<Got>.
inline void collect(const sc::Recv* msg, std::uint32_t size, void* context)
{
    auto* out = static_cast<std::vector<Got>*>(context);
    Got g{std::vector<std::uint64_t>((size + 7) / 8), size};
    std::memcpy(g.words.data(), msg, size);
    EXPECT_EQ(msg->size, size);
    out->push_back(std::move(g));
}

template <class T>
T at(const std::byte* p, std::size_t offset)
{
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

}  // namespace sctest
