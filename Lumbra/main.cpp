// lumbra URL: handles "Lumbra://<operation>?uid=<unique id>", or hands it to the instance that
// already runs for this user.
#include <cstdio>
#include <string>

#include "CLBundleInfo.h"
#include "CLHostApplication.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: lumbra 'Lumbra://<operation>?uid=<unique id>'\n");
        return 2;
    }
    CLBundleInfo::setMainBundleName("Lumbra");
    static auto* application = new CLHostApplication();
    return application->run(argv[1]);
}
