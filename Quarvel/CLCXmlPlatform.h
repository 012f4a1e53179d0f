// The XML parser platform, shared by everything in the process that parses XML.
//
// Setting the platform up builds a lot of static data; tearing it down and building it again for
// every library call cost about half the time of checking a small file. So the platform is set up
// by the first user and stays up while the process runs: users count themselves in and out, and
// the platform is torn down at exit only when no user is left.
//
// Thread-safe: the count and the set-up are guarded by a mutex of their own.
#pragma once

class CLCXmlPlatform {
public:
    // Counts a user in, setting the platform up for the first one. False (nothing counted) when
    // the platform cannot be set up; the exception of the set-up is not passed on.
    static bool Acquire();
    // Counts a user out; the platform stays up.
    static void Release();
    // The users counted in now (for tests).
    static long Users();

    // A user for the lifetime of a scope.
    class Guard {
    public:
        Guard() : m_bHeld(Acquire()) {}
        ~Guard() {
            if (m_bHeld) {
                Release();
            }
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        bool Held() const { return m_bHeld; }

    private:
        bool m_bHeld;
    };
};
