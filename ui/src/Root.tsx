import { Toaster } from "sonner";
import { isInsideShell } from "./api";
import { ErrorBoundary } from "./components/ErrorBoundary";
import { useModalOpen } from "./components/ui";
import { AuthGate } from "./screens/companies/AuthGate";
import { useAppState } from "./state/appState";
import { useResolvedTheme } from "./components/theme";
import { isMac } from "./lib/platform";

// Texts fixed on purpose: this page shows before any table is trusted.
function NativeOnly() {
  return (
    <div className="native-only">
      <div className="badge">eF</div>
      <h1>Deschideți aplicația nativă</h1>
      <p>Tovanel este o aplicație desktop și nu poate rula în browser.</p>
      <p>
        Porniți aplicația din <b>{isMac() ? "Finder / Dock" : "meniul Start / Desktop"}</b>
      </p>
    </div>
  );
}

export function Root() {
  const theme = useAppState((s) => s.theme);
  const resolved = useResolvedTheme(theme);
  // A dialog's buttons sit bottom right and its title on top; a toast at either would cover
  // them (and pause under the pointer), so while a dialog is open toasts go bottom left.
  const modalOpen = useModalOpen();
  if (!isInsideShell()) return <NativeOnly />;
  return (
    <>
      <ErrorBoundary>
        <AuthGate />
      </ErrorBoundary>
      <Toaster
        position={modalOpen ? "bottom-left" : "bottom-right"}
        visibleToasts={3}
        duration={4000}
        theme={resolved}
        richColors
        hotkey={["altKey", "KeyT"]}
      />
    </>
  );
}
