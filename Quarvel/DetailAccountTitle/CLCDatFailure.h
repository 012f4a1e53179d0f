// The failure value of the detail engine. A step that cannot go on raises it; the entry that
// called the engine catches it and counts the step as failed.
#pragma once

struct CLCDatFailure {
    int nValue = -1;
};
