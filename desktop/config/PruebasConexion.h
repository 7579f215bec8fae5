#pragma once
// The settings window's connection tests ("Test conexión", "Test login")
// and its functional test ("Comenzar"), with the values on screen.
//
// Each request goes through a client of its own: its credentials, headers
// and TLS settings travel with that request only, and never to another host
// on a redirect. Whatever the window's "Protocolo" says, TLS 1.2 is the
// lowest version accepted and certificates are verified (an extra CA file
// may be named by "Fichero CA").
//
// The functional test counts every failed step, including a read-back that
// is refused and an error of the client, and deletes the test product
// whenever it was created, however the test ends; no key reaches its log.
#include <exception>
#include <memory>
#include <string>

#include "platform/net/HttpClient.h"

class TControladorConfig;

class TPruebasConexion {
public:
    explicit TPruebasConexion(TControladorConfig& config);

    void TestConexion();
    void TestLoginWP();
    // Returns the number of errors counted (the log's "Total errores: ").
    int TestFuncionamiento();

    static constexpr const char* kNombreCreado = "Prueba producto Varnel";
    static constexpr const char* kNombreModificado = "Prueba producto Varnel.";

private:
    std::unique_ptr<net::HttpClient> Cliente(int timeout);
    std::string Ocultar(std::string texto) const;
    void Log(const std::string& texto);
    // A test's failure: a box, or the information line when the user
    // cancelled.
    void Fallo(const std::exception& e);

    TControladorConfig& FConfig;
};
