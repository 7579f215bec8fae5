#pragma once
// The supplier. So far only what the holders of an attached supplier need:
// it is destroyed through this type.
class TProveedor {
public:
    TProveedor() = default;
    virtual ~TProveedor() = default;
};
