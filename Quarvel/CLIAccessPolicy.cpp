/*
 * Hands the policy on to CLCMacOSNative and keeps no copy here.
 */
#include "CLIAccessPolicy.h"

#include <utility>

#include "CLCMacOSNative.h"

void CLIAccessPolicy::setAccessPolicy(AccessPolicy allows) {
    CLCMacOSNative::setAccessPolicy(std::move(allows));
}
