#pragma once
// Counts a bench's heap allocations by call site: while a Recording lives, every allocation the test heap counter
// sees records its call stack; Report prints the stacks that allocated most, each frame named by addr2line.
// Only when asked for (an environment variable of the bench): recording a stack costs microseconds.

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/diagnostics/heap_allocation_count_for_tests.hpp"

namespace Quorvane::Pellowick::Bench {

class AllocationSites {
public:
    // The frames kept of each stack, and the distinct stacks kept (later new ones are counted as dropped).
    static constexpr int Depth = 24;
    static constexpr std::size_t Capacity = 4096;

    // Records every allocation of any thread from construction to destruction.
    class Recording {
    public:
        explicit Recording(AllocationSites& sites) {
            Active = &sites;
            Foundation::Diagnostics::Testing::HeapAllocationObserver.store(&Observe);
        }
        ~Recording() {
            Foundation::Diagnostics::Testing::HeapAllocationObserver.store(nullptr);
            Active = nullptr;
        }
        Recording(const Recording&) = delete;
        Recording& operator=(const Recording&) = delete;
    };

    AllocationSites() {
        // The unwinder loads its library on the first call, which allocates: done here, outside any recording.
        void* frames[4];
        backtrace(frames, 4);
    }

    // Prints the `top` stacks with the most allocations, as allocations per frame over `frames` frames.
    void Report(std::FILE* out, std::size_t top, double frames) const {
        std::vector<const Site*> sites;
        std::int64_t total = 0;
        for (const auto& site : Table) {
            if (site.Count > 0) {
                sites.push_back(&site);
                total += site.Count;
            }
        }
        std::sort(sites.begin(), sites.end(), [](const Site* a, const Site* b) { return a->Count > b->Count; });
        std::fprintf(out, "allocation sites: %.1f a frame in %zu stacks (%lld dropped)\n",
                     static_cast<double>(total) / frames, sites.size(), static_cast<long long>(Dropped.load()));
        const std::size_t shown = std::min(top, sites.size());
        std::vector<void*> addresses;
        for (std::size_t i = 0; i < shown; ++i) {
            addresses.insert(addresses.end(), sites[i]->Stack.begin() + 2, sites[i]->Stack.begin() + sites[i]->Frames);
        }
        const auto names = Names(addresses);
        for (std::size_t i = 0; i < shown; ++i) {
            std::fprintf(out, "%6.2f a frame\n", static_cast<double>(sites[i]->Count) / frames);
            for (int frame = 2; frame < sites[i]->Frames; ++frame) {
                const auto found = names.find(sites[i]->Stack[frame]);
                std::fprintf(out, "    %s\n", found != names.end() ? found->second.c_str() : "?");
            }
        }
    }

private:
    struct Site {
        std::array<void*, Depth> Stack{};
        int Frames = 0;
        std::uint64_t Hash = 0;
        std::int64_t Count = 0;
    };

    static inline AllocationSites* Active = nullptr;
    static inline thread_local bool Inside = false;

    static void Observe() {
        if (Inside || Active == nullptr) {
            return;
        }
        Inside = true;
        Active->Record();
        Inside = false;
    }

    void Record() {
        std::array<void*, Depth> stack{};
        const int frames = backtrace(stack.data(), Depth);
        std::uint64_t hash = 1469598103934665603ULL;
        for (int i = 0; i < frames; ++i) {
            hash = (hash ^ reinterpret_cast<std::uintptr_t>(stack[i])) * 1099511628211ULL;
        }
        while (Lock.test_and_set(std::memory_order_acquire)) {
        }
        for (std::size_t probe = 0; probe < Capacity; ++probe) {
            Site& site = Table[(hash + probe) % Capacity];
            if (site.Count == 0) {
                site.Stack = stack;
                site.Frames = frames;
                site.Hash = hash;
            }
            if (site.Hash == hash && site.Frames == frames && site.Stack == stack) {
                ++site.Count;
                Lock.clear(std::memory_order_release);
                return;
            }
        }
        Dropped.fetch_add(1);
        Lock.clear(std::memory_order_release);
    }

    // The function and line of each return address, from one addr2line run per object that holds some; a call
    // inlined there adds its callers' names, so a lambda run through a std::function is named by its code.
    static std::map<void*, std::string> Names(std::vector<void*> addresses) {
        std::sort(addresses.begin(), addresses.end());
        addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
        std::map<std::string, std::vector<std::pair<void*, std::uintptr_t>>> byObject;
        for (void* address : addresses) {
            Dl_info info{};
            if (dladdr(address, &info) != 0 && info.dli_fname != nullptr &&
                std::string(info.dli_fname).find('\'') == std::string::npos) {
                byObject[info.dli_fname].emplace_back(address, reinterpret_cast<std::uintptr_t>(address) -
                                                                   reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1);
            }
        }
        std::map<void*, std::string> names;
        for (const auto& [object, entries] : byObject) {
            // In batches, so no command line grows past the system's limit.
            for (std::size_t first = 0; first < entries.size(); first += 2000) {
                const std::size_t last = std::min(entries.size(), first + 2000);
                std::string command = "addr2line -Cfpi -e '" + object + "'";
                char offset[32];
                for (std::size_t i = first; i < last; ++i) {
                    std::snprintf(offset, sizeof offset, " 0x%llx", static_cast<unsigned long long>(entries[i].second));
                    command += offset;
                }
                command += " 2>/dev/null";
                std::FILE* pipe = popen(command.c_str(), "r");
                if (pipe == nullptr) {
                    continue;
                }
                // Each address gives one line, and one more " (inlined by) ..." line per call inlined there.
                char* line = nullptr;
                std::size_t capacity = 0;
                std::size_t i = first;
                bool named = false;
                while (getline(&line, &capacity, pipe) > 0) {
                    std::string text = line;
                    while (!text.empty() && text.back() == '\n') {
                        text.pop_back();
                    }
                    const bool inlinedBy = text.rfind(" (inlined by) ", 0) == 0;
                    if (inlinedBy && named) {
                        names[entries[i - 1].first] += "\n     " + text;
                    } else if (!inlinedBy && i < last) {
                        names[entries[i++].first] = text;
                        named = true;
                    }
                }
                std::free(line);
                pclose(pipe);
            }
        }
        return names;
    }

    std::array<Site, Capacity> Table{};
    std::atomic_flag Lock = ATOMIC_FLAG_INIT;
    std::atomic<std::int64_t> Dropped{0};
};

}  // namespace Quorvane::Pellowick::Bench
