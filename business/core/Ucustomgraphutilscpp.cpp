/*
 * Picks the decoder for a picture from its first bytes. CargarImagen tests for the PNG mark itself
 * and leaves the rest to CargarSegunFormato, which compares signatures and throws when none
 * matches. Both probes consume bytes, so each puts the stream back at its start before a decoder
 * reads it.
 */
#include "business/core/Ucustomgraphutilscpp.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/rtl/Exception.h"

namespace Ucustomgraphutilscpp {

namespace {

constexpr std::array<uint8_t, 8> kFirmaPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<uint8_t, 2> kFirmaJpeg = {0xFF, 0xD8};

// The first bytes of the stream (fewer when it is shorter); the stream is
// left at its start.
std::array<uint8_t, 8> LeerCabecera(std::istream& flujo, std::size_t& leidos) {
    std::array<uint8_t, 8> cabecera{};
    // The state is cleared before the seek because a stream left in failure would refuse to move.
    // It is cleared again below, since a stream shorter than 8 bytes sets the end and failure
    // flags.
    flujo.clear();
    flujo.seekg(0);
    flujo.read(reinterpret_cast<char*>(cabecera.data()), cabecera.size());
    leidos = static_cast<std::size_t>(flujo.gcount());
    flujo.clear();
    flujo.seekg(0);
    return cabecera;
}

// The general loader: the format is told by the picture's signature.
void CargarSegunFormato(std::istream& flujo, rtl::Picture& imagen) {
    std::size_t leidos = 0;
    const auto cabecera = LeerCabecera(flujo, leidos);
    // The count read is compared first, so the zeros that pad a short header are not taken for
    // picture data.
    if (leidos >= kFirmaJpeg.size() && std::memcmp(cabecera.data(), kFirmaJpeg.data(), kFirmaJpeg.size()) == 0) {
        imagen.LoadJpeg(flujo);
    } else if (leidos >= kFirmaPng.size() &&
               std::memcmp(cabecera.data(), kFirmaPng.data(), kFirmaPng.size()) == 0) {
        imagen.LoadPng(flujo);
    } else {
        throw rtl::Exception("Formato de imagen no reconocido");
    }
}

}  // namespace

std::unique_ptr<rtl::Picture> CargarImagen(std::istream& flujo) {
    auto imagen = std::make_unique<rtl::Picture>();

    char marca[3] = {};
    flujo.clear();
    // Skips the first byte of the signature and reads the three letters after it; a shorter stream
    // fails the count test and is not taken for a PNG.
    flujo.seekg(1);
    flujo.read(marca, sizeof marca);
    const bool esPng = flujo.gcount() == static_cast<std::streamsize>(sizeof marca) &&
                       std::memcmp(marca, "PNG", sizeof marca) == 0;
    flujo.clear();
    flujo.seekg(0);

    if (esPng) {
        imagen->LoadPng(flujo);
    } else {
        CargarSegunFormato(flujo, *imagen);
        imagen->SetTransparent(true);
    }
    return imagen;
}

}  // namespace Ucustomgraphutilscpp
