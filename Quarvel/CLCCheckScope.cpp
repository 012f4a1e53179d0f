/*
 * The outermost scope on a thread draws a new number from 1 upwards; inner scopes keep it, and
 * each destructor restores the previous value.
 */
#include "CLCCheckScope.h"

#include <atomic>

namespace {

thread_local std::uint64_t t_nCheck = 0;
std::atomic<std::uint64_t> g_nChecks{0};

}  // namespace

CLCCheckScope::CLCCheckScope() : m_nOuter(t_nCheck) {
    if (t_nCheck == 0) {
        t_nCheck = ++g_nChecks;
    }
}

CLCCheckScope::~CLCCheckScope() {
    t_nCheck = m_nOuter;
}

std::uint64_t CLCCheckScope::Current() {
    return t_nCheck;
}
