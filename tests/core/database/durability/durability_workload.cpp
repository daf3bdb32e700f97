// durability_workload DB SEED FIRST LAST
//
// Opens the library at DB through the Store and commits steps FIRST to LAST of the seeded
// workload, one unit of work per step. A step's number is printed (and flushed) only after its
// commit has returned, so every printed number is a commit the program has acknowledged. Any
// failure, including one to print, ends the run with a message and exit status 1.

#include "core/database/store.h"
#include "library_workload.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace korvane;

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: durability_workload DB SEED FIRST LAST\n");
        return 2;
    }
    const QString db_path = QString::fromLocal8Bit(argv[1]);
    const std::uint64_t seed = std::strtoull(argv[2], nullptr, 10);
    const long long first = std::strtoll(argv[3], nullptr, 10);
    const long long last = std::strtoll(argv[4], nullptr, 10);
    try {
        Store store(db_path);
        for (long long step = first; step <= last; ++step) {
            Session session = store.session();
            durability::apply_step(session, seed, step);
            session.commit();
            if (std::printf("%lld\n", step) < 0 || std::fflush(stdout) != 0) {
                std::fprintf(stderr, "durability_workload: could not acknowledge step %lld\n",
                             step);
                return 1;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "durability_workload: %s\n", error.what());
        return 1;
    }
    return 0;
}
