#pragma once
// The known folders for application data and documents, for the current
// user and for all users, and the company subfolder under which the programs
// keep their data folder. One instance per process, created on first use;
// the first call happens on the main thread while the data module is
// created, before any other thread exists.
#include <mutex>
#include <string>

class TVistaPaths {
public:
    static TVistaPaths& GetInstancia();

    // Stores the subfolder ("\Varnelia\" and the ERP's file description, as
    // the data module sets it; "\" stands for the folder separator) and
    // creates it under both application-data folders when missing.
    void SetSubcarpeta(const std::string& subcarpeta);
    // The subfolder as a path suffix ("/Varnelia/Quilto ERP"), or empty.
    std::string GetSubcarpeta() const;

    // The folders without the subfolder and without a trailing "/"; empty
    // when the folder could not be found.
    std::string GetAppData() const { return FAppData; }
    std::string GetCommonAppData() const { return FCommonAppData; }
    std::string GetDocumentos() const { return FDocumentos; }
    std::string GetDocumentosComunes() const { return FDocumentosComunes; }

    // Create the application-data folder followed by the subfolder, with any
    // missing parent; true only when they created it.
    bool CrearCarpetaAppData();
    bool CrearCarpetaCommonAppData();

private:
    TVistaPaths();

    // The subfolder changes on the main thread while other threads read it.
    mutable std::mutex FMutex;
    std::string FSubcarpeta;
    std::string FAppData;
    std::string FCommonAppData;
    std::string FDocumentos;
    std::string FDocumentosComunes;
};
