// The overview's answers as the back end sends them, read by its queries and drawn by its views.

interface IntrastatFlow {
  level: string;
  ytdRon: string;
  pct: number;
}

export interface Intrastat {
  dispatches?: IntrastatFlow;
  arrivals?: IntrastatFlow;
  thresholdRon: string;
}

export interface Aging {
  totals: { current: string; d130: string; d3160: string; d6190: string; over90: string; totalOutstanding: string };
}

export interface Notice {
  id: string;
  title: string;
  body: string;
  notificationType: string;
  createdAt: number;
}

export interface InvoiceItem {
  id: string;
  contactId: string | null;
  fullNumber: string;
  issueDate: string;
  dueDate: string | null;
  totalAmount: string;
  currency?: string;
  status: string;
  rejectionReason?: string | null;
}

export interface Pnl {
  totalRevenue: string;
  totalExpense: string;
  grossResult: string;
  netResult: string;
  cifraAfaceri: string;
}
