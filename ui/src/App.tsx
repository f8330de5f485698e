import { useEffect, useState } from "react";
import { invoke, listen } from "./api";

interface AppInfo {
  name: string;
  version: string;
}

export function App() {
  const [info, setInfo] = useState<AppInfo | null>(null);
  const [route, setRoute] = useState(window.location.pathname);

  useEffect(() => {
    invoke<AppInfo>("get_app_info").then(setInfo, () => setInfo(null));
    return listen("tray_navigate", (payload) => {
      if (typeof payload === "string") {
        window.history.pushState(null, "", payload);
        setRoute(payload);
      }
    });
  }, []);

  return (
    <main className="start">
      <h1>Tovanel</h1>
      <p className="subtitle">Aplicație desktop pentru e-Factura ANAF</p>
      <p data-testid="version">{info ? `Versiunea ${info.version}` : "\u00a0"}</p>
      <p data-testid="route" className="route">{route}</p>
    </main>
  );
}
