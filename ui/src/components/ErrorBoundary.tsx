import { Component, type ReactNode } from "react";
import i18next from "i18next";

interface State {
  error: Error | null;
}

export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: Error): State {
    return { error };
  }

  componentDidCatch(error: Error, info: { componentStack?: string | null }) {
    console.error("[ErrorBoundary]", error, info.componentStack);
  }

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div className="error-panel" role="alert">
        <div className="warn-sign">⚠</div>
        <h2>{i18next.t("shared.misc.errTitle")}</h2>
        <p>{error.message || i18next.t("shared.misc.errUnknown")}</p>
        <button className="btn" onClick={() => window.location.reload()}>
          {i18next.t("shared.misc.errReload")}
        </button>
      </div>
    );
  }
}
