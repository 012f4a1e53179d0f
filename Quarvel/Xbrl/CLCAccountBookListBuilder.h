#pragma once

// Base of the statement list builders.
class CLCAccountBookListBuilder {
public:
    CLCAccountBookListBuilder() = default;
    virtual ~CLCAccountBookListBuilder() = default;
};
